import QtQuick 2.15
import Orvik.MainWin.Common 1.0
import Orvik.MainWin.Common.TextInput 1.0

// One mark slot on its colour: peak and valley switches, the frequency and
// the level. Every change is a request to markModel, which recomputes the
// slot and sends the new values back through the bindings.
Rectangle {
    id: root

    property int markId: 0
    property string fre: ""
    property string dbm: ""
    property string type: ""
    property color slotColor: "#818181"

    readonly property bool peakOn: root.type === "peak" || root.type === "both"
    readonly property bool valleyOn: root.type === "valley" || root.type === "both"
    // Black or white, whichever stands out on the slot's colour: digits,
    // border and switches. A switch that is on is a plate of this colour with
    // the icon cut out in the slot's colour; one that is off is the icon alone.
    readonly property color inkColor: markModel.inkOn(root.slotColor)

    function tintedIcon(name, colour) {
        return "image://tinted/" + String(colour).substring(1) + "/res/" + name
    }

    color: root.slotColor
    radius: 4

    // Placed by bindings rather than a positioner, so their places hold from
    // the moment the panel shows.
    Item {
        id: icons
        anchors.top: parent.top
        anchors.topMargin: 2
        anchors.left: parent.left
        anchors.right: parent.right
        height: root.height * 0.3

        readonly property real gap: root.width * 0.12

        Rectangle {
            objectName: "peakPlate"
            x: icons.width / 2 - icons.gap / 2 - width
            height: parent.height
            width: height
            radius: 3
            color: root.peakOn ? root.inkColor : "transparent"

            Image {
                objectName: "peakIcon"
                readonly property bool lit: root.peakOn
                readonly property color tint: lit ? root.slotColor : root.inkColor
                anchors.fill: parent
                source: root.tintedIcon(lit ? "track_peak_icon_on.png" : "track_peak_icon_off.png", tint)
                sourceSize.width: width * 2
                sourceSize.height: height * 2
                smooth: true

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: markModel.markUpdated(root.markId, root.fre, root.dbm, root.type === "peak" ? "" : "peak")
                }
            }
        }

        Rectangle {
            objectName: "valleyPlate"
            x: icons.width / 2 + icons.gap / 2
            height: parent.height
            width: height
            radius: 3
            color: root.valleyOn ? root.inkColor : "transparent"

            Image {
                objectName: "valleyIcon"
                readonly property bool lit: root.valleyOn
                readonly property color tint: lit ? root.slotColor : root.inkColor
                anchors.fill: parent
                source: root.tintedIcon(lit ? "track_valley_icon_on.png" : "track_valley_icon_off.png", tint)
                sourceSize.width: width * 2
                sourceSize.height: height * 2
                smooth: true

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: markModel.markUpdated(root.markId, root.fre, root.dbm, root.type === "valley" ? "" : "valley")
                }
            }
        }
    }

    NumInput {
        id: freInput
        objectName: "markFreInput"
        anchors.top: icons.bottom
        anchors.topMargin: 2
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.width * 0.9
        height: root.height * 0.34
        defaultText: root.fre
        pressedColor: root.slotColor
        releasedColor: root.slotColor
        releasedBorderColor: root.inkColor
        border.width: inputItem.activeFocus ? 3 : 2
        inputItem.color: root.inkColor
        inputItem.selectionColor: root.inkColor
        inputItem.selectedTextColor: root.slotColor
        onEditingFinished: {
            markModel.markUpdated(root.markId, currentValue, root.dbm, "both")
            // Back to the slot's own text, also when the model keeps the
            // value it had and so sends no new one.
            inputItem.text = Qt.binding(function() { return root.fre })
        }
    }

    GeneralLabel {
        objectName: "markDbmLabel"
        anchors.top: freInput.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        horizontalAlignment: Text.AlignHCenter
        pixelSize: winManager.fontSize - 1
        // Smaller where the slot is too narrow for the whole level (narrow windows).
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 6
        elide: Text.ElideNone
        color: root.inkColor
        text: root.dbm + " dBm"
    }
}
