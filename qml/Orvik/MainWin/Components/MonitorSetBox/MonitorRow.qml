import QtQuick 2.15
import Orvik.MainWin.Common 1.0

// One monitoring point in a list: frequency, check box and level. An entry of
// a coordination plan names its group before the frequency ("IEM 470.125");
// a backup says so ("IEM 备用 470.600") in its own colour. A left or
// right click on the row makes it current; a right click also asks for the
// row's menu at the pointer.
Rectangle {
    id: root

    property string freText: ""
    property string strengthText: ""
    property string groupText: ""
    property bool backup: false
    property bool checked: false
    property bool current: false

    signal selectClicked()
    signal rowPressed()
    signal menuRequested(real px, real py)

    color: root.current ? Qt.rgba(0, 1, 1, 0.1) : "transparent"
    border.color: root.current ? "deepskyblue" : "transparent"
    border.width: 1

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: {
            root.rowPressed()
            if (mouse.button === Qt.RightButton)
                root.menuRequested(mouse.x, mouse.y)
        }
    }

    // The texts take the room beside the check box and get smaller where a
    // narrow column leaves too little for them.
    GeneralLabel {
        objectName: "rowFreText"
        x: root.width * 0.05
        width: check.x - 2 - x
        height: root.height
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 7
        elide: Text.ElideNone
        color: root.backup ? "#ffb347" : "white"
        text: (root.groupText === "" ? "" : root.groupText + (root.backup ? " 备用 " : " ")) + root.freText + " MHz"
    }

    SelectCheck {
        id: check
        objectName: "rowSelectCheck"
        x: root.width * 0.5 - width / 2
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        checked: root.checked
        onClicked: root.selectClicked()
    }

    GeneralLabel {
        objectName: "rowStrengthText"
        x: check.x + check.width + 2
        width: root.width * 0.98 - x
        height: root.height
        horizontalAlignment: Text.AlignRight
        rightPadding: root.width * 0.04
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 7
        elide: Text.ElideNone
        text: root.strengthText + " dBm"
    }

    Rectangle {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width * 0.92
        height: 1
        color: "#4a4c50"
        visible: !root.current
    }
}
