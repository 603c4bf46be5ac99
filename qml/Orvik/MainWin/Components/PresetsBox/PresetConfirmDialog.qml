import QtQuick 2.15
import Orvik.MainWin.Common 1.0

// A yes-or-no question; yes runs the pending action once and then forgets it.
BaseDialog1 {
    id: dialog

    readonly property string defaultMessage: "删除预存后不可恢复，是否继续 ?"
    property string message: defaultMessage
    property var pendingAction: null

    function show(text, action) {
        message = text.length > 0 ? text : defaultMessage
        pendingAction = action
        open()
    }

    BaseBackground {
        anchors.centerIn: parent
        width: _window.screenWidth * 0.32
        height: _window.screenHeight * 0.3
        radius: 0
        releasedBorderColor: "transparent"
        pressedBorderColor: "transparent"

        DialogTitle {
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: 35
            radius: 0
            closeIconVisible: true
            onCloseClicked: dialog.close()

            GeneralLabel {
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "注意"
                pixelSize: winManager.fontSize + 4
            }
        }

        // A long preset name wraps (anywhere, as names need not have blanks),
        // so the warning at the end of the message stays in view.
        GeneralLabel {
            objectName: "presetConfirmText"
            anchors.centerIn: parent
            width: parent.width - 20
            height: parent.height - 2 * 50
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            elide: Text.ElideNone
            fontSizeMode: Text.VerticalFit
            minimumPixelSize: 8
            textFormat: Text.PlainText
            text: dialog.message
            pixelSize: winManager.fontSize + 4
        }

        DialogYesOrNoButtonArea {
            objectName: "presetConfirmButtons"
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            height: 50
            radius: 0
            pressedColor: "transparent"
            releasedColor: "transparent"
            pressedBorderColor: "transparent"
            releasedBorderColor: "transparent"
            onYesClicked: {
                var action = dialog.pendingAction
                dialog.pendingAction = null
                dialog.close()
                if (action)
                    action()
            }
            onNoClicked: {
                dialog.pendingAction = null
                dialog.close()
            }
        }
    }
}
