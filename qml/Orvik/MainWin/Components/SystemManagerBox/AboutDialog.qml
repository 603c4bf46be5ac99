import QtQuick 2.15
import QtQuick.Controls 2.15
import Orvik.MainWin.Common 1.0

// The build information: date, version and commit of the running program.
BaseDialog1 {
    id: dialog

    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0.0
            to: 1.0
            duration: 500
        }
    }

    exit: Transition {
        NumberAnimation {
            property: "opacity"
            from: 1.0
            to: 0.0
            duration: 500
        }
    }

    Column {
        anchors.centerIn: parent
        width: _window.screenWidth * 0.25

        DialogTitle {
            width: parent.width
            height: _window.screenHeight * 0.05
            closeIconVisible: true
            onCloseClicked: dialog.close()
        }

        BaseBackground {
            id: box
            width: parent.width
            // Taller when the texts need it (a long firmware text on two lines).
            height: Math.max(_window.screenHeight * 0.2, texts.implicitHeight + _window.screenHeight * 0.04)
            radius: 0

            Column {
                id: texts
                anchors.left: parent.left
                anchors.leftMargin: box.width * 0.15
                anchors.right: parent.right
                anchors.rightMargin: box.width * 0.04
                anchors.verticalCenter: parent.verticalCenter
                spacing: box.height * 0.08

                GeneralLabel {
                    objectName: "aboutDateText"
                    width: parent.width
                    text: "日期: " + systemInfo.compileTime
                    pixelSize: winManager.fontSize + 3
                }

                GeneralLabel {
                    objectName: "aboutVersionText"
                    width: parent.width
                    text: "版本: " + systemInfo.version
                    pixelSize: winManager.fontSize + 3
                }

                GeneralLabel {
                    objectName: "aboutCommitText"
                    width: parent.width
                    text: "提交: " + systemInfo.commitid
                    pixelSize: winManager.fontSize + 3
                }

                GeneralLabel {
                    objectName: "aboutAnalyserText"
                    width: parent.width
                    text: "设备: " + (serialPortModel.analyserModel !== "" ? serialPortModel.analyserModel : "未连接")
                    pixelSize: winManager.fontSize + 3
                }

                // The firmware's own text, on a line of its own and wrapped
                // rather than cut ("tinySA4_v1.4-143-g864bb27" is long).
                GeneralLabel {
                    objectName: "aboutFirmwareText"
                    width: parent.width
                    visible: serialPortModel.analyserModel !== ""
                    text: "固件: " + serialPortModel.firmwareVersion
                    pixelSize: winManager.fontSize + 3
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAnywhere
                    elide: Text.ElideNone
                }
            }
        }
    }
}
