import QtQuick 2.15
import Orvik.MainWin.Common 1.0

// The scan range: start and stop frequency in MHz. The fields always show the
// model's texts; a finished edit goes to the model, which snaps it to the grid
// and the band, and the field then shows the normalised text.
BaseBackground {
    id: root

    pressedColor: "transparent"
    releasedColor: "transparent"
    pressedBorderColor: "transparent"
    releasedBorderColor: "transparent"

    // Back to the model's text first, so a value the model leaves unchanged
    // still replaces what was typed.
    function applyStart(entered) {
        startInput.setText(freqScanSetModel.startFreqStr)
        startInput.setFocus(false)
        freqScanSetModel.startFreqStr = startInput.extractValue(entered)
    }

    function applyStop(entered) {
        stopInput.setText(freqScanSetModel.stopFreqStr)
        stopInput.setFocus(false)
        freqScanSetModel.stopFreqStr = stopInput.extractValue(entered)
    }

    Image {
        anchors.fill: parent
        source: "qrc:/res/panel_bg.png"
        smooth: true
    }

    readonly property real fieldY: root.height * 0.14
    readonly property real fieldHeight: root.height * 0.44

    FreInput {
        id: startInput
        objectName: "startFreInput"
        x: root.width * 0.04
        y: root.fieldY
        width: root.width * 0.3
        height: root.fieldHeight
        defaultText: freqScanSetModel.startFreqStr
        nextField: stopInput
        onEditingFinished: root.applyStart(currentValue)
    }

    GeneralLabel {
        x: startInput.x + startInput.width
        y: root.fieldY
        width: root.width * 0.06
        height: root.fieldHeight
        horizontalAlignment: Text.AlignHCenter
        text: "-"
    }

    FreInput {
        id: stopInput
        objectName: "stopFreInput"
        x: root.width * 0.4
        y: root.fieldY
        width: root.width * 0.3
        height: root.fieldHeight
        defaultText: freqScanSetModel.stopFreqStr
        previousField: startInput
        onEditingFinished: root.applyStop(currentValue)
    }

    GeneralLabel {
        x: stopInput.x + stopInput.width
        y: root.fieldY
        width: root.width * 0.14
        height: root.fieldHeight
        horizontalAlignment: Text.AlignHCenter
        text: "MHz"
    }

    // Applies what is being typed, as Enter does. A field that is not being
    // edited shows the model's text, so only the focused one has anything.
    function applyTyped() {
        if (startInput.inputItem.activeFocus)
            root.applyStart(startInput.text)
        else if (stopInput.inputItem.activeFocus)
            root.applyStop(stopInput.text)
    }

    Image {
        objectName: "freConfirmButton"
        x: root.width * 0.85
        y: root.fieldY + (root.fieldHeight - height) / 2
        width: Math.min(root.width * 0.11, root.fieldHeight * 1.1)
        height: width
        source: "qrc:/res/confirm_icon.png"
        sourceSize.width: width * 2
        sourceSize.height: height * 2
        smooth: true
        opacity: confirmArea.pressed ? 0.7 : 1.0

        MouseArea {
            id: confirmArea
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.applyTyped()
        }
    }

    GeneralLabel {
        x: startInput.x
        y: root.height * 0.62
        width: startInput.width
        height: root.height * 0.3
        horizontalAlignment: Text.AlignHCenter
        pixelSize: winManager.fontSize - 1
        text: "开始频率"
    }

    GeneralLabel {
        x: stopInput.x
        y: root.height * 0.62
        width: stopInput.width
        height: root.height * 0.3
        horizontalAlignment: Text.AlignHCenter
        pixelSize: winManager.fontSize - 1
        text: "结束频率"
    }

    // Points per sweep: 1000, or a fine sweep of 5000 or 20000 points (never
    // more than one per 25 kHz of the range). A click takes the next choice.
    readonly property var sweepPointChoices: [1000, 5000, 20000]

    GeneralLabel {
        id: sweepPointsLabel
        objectName: "sweepPointsButton"
        x: root.width * 0.72
        y: root.height * 0.62
        width: root.width * 0.26
        height: root.height * 0.3
        horizontalAlignment: Text.AlignHCenter
        pixelSize: winManager.fontSize - 1
        text: freqScanSetModel.sweepPoints + "点"
        opacity: sweepPointsArea.pressed ? 0.7 : 1.0

        MouseArea {
            id: sweepPointsArea
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                const choices = root.sweepPointChoices
                const at = choices.indexOf(freqScanSetModel.sweepPoints)
                freqScanSetModel.sweepPoints = choices[(at + 1) % choices.length]
            }
        }
    }

    Connections {
        target: freqScanSetModel
        function onStartFreqStrChanged() {
            startInput.setText(freqScanSetModel.startFreqStr)
        }
        function onStopFreqStrChanged() {
            stopInput.setText(freqScanSetModel.stopFreqStr)
        }
    }
}
