import QtQuick 2.15
import Orvik.MainWin.Common 1.0
import Orvik.MainWin.Components 1.0

// The menu strip above the chart: presets at the left, media from fourteen
// strip heights in, system management at the right. On a narrow window the
// media panel moves left up to the presets panel, and where even that leaves
// too little room the strip's content is drawn smaller as a whole, so that
// nothing overlaps.
BaseBackground {
    id: root

    pressedColor: "transparent"
    releasedColor: "transparent"
    pressedBorderColor: "transparent"
    releasedBorderColor: "transparent"

    Item {
        id: content
        objectName: "menuContent"

        readonly property real gapPx: 10
        readonly property real rightMarginPx: 10
        // The media panel's three buttons, three strip heights each, are wider
        // than the panel itself.
        readonly property real mediaWidth: Math.max(media.width, 9 * content.height)
        // The system panel's row grows to the left of the panel while its
        // status text shows.
        readonly property real systemWidth: system.width - Math.min(0, system.childrenRect.x)
        readonly property real neededWidth: presets.width + gapPx + mediaWidth + gapPx + systemWidth + rightMarginPx

        width: root.width / scale
        height: root.height
        transformOrigin: Item.TopLeft
        scale: Math.min(1, root.width / neededWidth)

        PresetsBox {
            id: presets
            objectName: "presetsBox"
            anchors.left: parent.left
            anchors.top: parent.top
            height: content.height
        }

        MediaBox {
            id: media
            objectName: "mediaBox"
            x: Math.max(presets.width + content.gapPx,
                        Math.min(content.height * 14,
                                 content.width - content.rightMarginPx - content.systemWidth
                                 - content.gapPx - content.mediaWidth))
            anchors.top: parent.top
            height: content.height
        }

        SystemManagerBox {
            id: system
            objectName: "systemManagerBox"
            anchors.right: parent.right
            anchors.rightMargin: content.rightMarginPx
            anchors.top: parent.top
            height: content.height
        }
    }
}
