import QtQuick 2.15

// The device panel: device type, serial port, and connecting with the status
// lamp, one row each. Every decision is taken by serialPortModel.
FocusScope {
    id: root

    // Rows of 30 pixels where the panel has the room (a column of 230
    // pixels); on narrower windows the panel is lower and the rows share it.
    readonly property real rowHeightPx: Math.min(30, Math.floor((root.height - 2 * rows.spacing) / 3))

    Column {
        id: rows
        anchors.top: parent.top
        anchors.left: parent.left
        spacing: 5

        DeviceSelection {
            objectName: "deviceSelection"
            width: root.width
            height: root.rowHeightPx
        }

        PortSelection {
            objectName: "portSelection"
            width: root.width
            height: root.rowHeightPx
        }

        ConnectionControl {
            objectName: "connectionControl"
            width: root.width
            height: root.rowHeightPx
        }
    }
}
