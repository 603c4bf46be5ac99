import QtQuick 2.15
import Orvik.MainWin.Common 1.0

// A numeric text field in the seven-segment font. The first click selects the
// whole text, a further click places the cursor; a double-click selects the
// integer or the fractional part.
BaseBackground {
    id: root

    property string defaultText: "600.000"
    property string unit: ""
    property bool signVisible: true
    property bool decimalVisible: true
    property bool selected: false
    property int decimalPlaces: 2
    property string flag: ""
    property alias inputItem: input
    // The field Tab moves to (and Shift+Tab comes back from); none: Tab is
    // left to the window.
    property Item nextField: null
    property Item previousField: null

    signal editingFinished(var currentValue)
    signal formatValueFinshed(var currentValue)
    signal currentValueChanged(var currentValue)

    function setText(value) {
        input.text = value
    }

    function setFocus(status) {
        if (status)
            input.forceActiveFocus()
        else
            input.focus = false
    }

    // The first number in the text with exactly three decimals, or null.
    function extractValue(value) {
        var match = String(value).match(/[-+]?(\d+(\.\d*)?|\.\d+)/)
        if (match === null)
            return null
        var number = match[0]
        number = number.replace(/^([-+]?)\./, "$10.")
        return parseFloat(number).toFixed(3)
    }

    function formatNumber(value) {
        var number = Number(value)
        return Math.abs(number) >= 10 ? number.toFixed(1) : number.toFixed(2)
    }

    function selectPartAt(position) {
        var t = input.text
        var dot = t.indexOf(".")
        if (dot < 0) {
            input.selectAll()
            return
        }
        if (position <= dot) {
            var start = (t.charAt(0) === "-" || t.charAt(0) === "+") ? 1 : 0
            input.select(start, dot)
        } else {
            var end = t.indexOf(" ", dot + 1)
            input.select(dot + 1, end < 0 ? t.length : end)
        }
    }

    text: input.text
    textItem.visible: false
    radius: 0
    border.width: 2
    pressedColor: "black"
    releasedColor: "black"
    releasedBorderColor: input.activeFocus ? "#00BFFF" : "#828282"
    pressedBorderColor: releasedBorderColor
    cursorShape: Qt.PointingHandCursor

    FontLoader {
        id: digitFont
        source: "qrc:/font/DS-DIGII.TTF"
    }

    TextInput {
        id: input
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        text: root.defaultText
        clip: true
        color: root.selected ? "#00BFFF" : "white"
        selectionColor: "#00BFFF"
        selectByMouse: false
        verticalAlignment: TextInput.AlignVCenter
        horizontalAlignment: TextInput.AlignHCenter
        font.family: digitFont.status === FontLoader.Ready ? digitFont.name : "Helvetica"
        // Smaller digits where the field is too narrow for the whole text
        // (narrow windows), so no digit is cut off.
        font.pixelSize: Math.max(6, Math.min(fullSize.font.pixelSize,
                                             Math.floor(fullSize.font.pixelSize * input.width
                                                        / Math.max(1, fullSize.advanceWidth + 2))))

        TextMetrics {
            id: fullSize
            font.family: input.font.family
            font.pixelSize: winManager.fontSize - 2
            text: input.text
        }

        // The seven-segment font's decimal point is a speck beside its digits:
        // a square of the digits' stroke is drawn over it, so 612.350 never
        // reads as 612350.
        Rectangle {
            id: decimalDot
            objectName: "decimalDot"
            readonly property int dotIndex: input.text.indexOf(".")
            // Laid out again whenever the text's layout changes.
            readonly property string layoutKey: [input.contentWidth, input.contentHeight, input.width, input.height,
                                                 input.font.pixelSize].join()
            readonly property rect before: layoutKey, input.positionToRectangle(Math.max(0, dotIndex))
            readonly property rect after: layoutKey, input.positionToRectangle(Math.max(0, dotIndex) + 1)
            visible: dotIndex >= 0
            width: Math.max(2, Math.round(input.font.pixelSize * 0.13))
            height: width
            color: input.color
            x: Math.round((before.x + after.x - width) / 2)
            y: Math.round(before.y + digitMetrics.ascent - height)

            FontMetrics {
                id: digitMetrics
                font: input.font
            }
        }

        // Whether a click into the focused field places the cursor: true once
        // a click has selected the whole text, false again after Enter or Tab,
        // so the next click selects the text once more.
        property bool clickPlacesCursor: false

        // Enter ends the edit here, so the field does not also report it
        // through its own signal; losing the focus reports it once more.
        Keys.onReturnPressed: finishFromKey()
        Keys.onEnterPressed: finishFromKey()
        Keys.onTabPressed: {
            if (root.nextField)
                root.nextField.setFocus(true)
            else
                event.accepted = false
        }
        Keys.onBacktabPressed: {
            if (root.previousField)
                root.previousField.setFocus(true)
            else
                event.accepted = false
        }
        onActiveFocusChanged: {
            if (activeFocus) {
                // Entered by a click or by Tab: what is typed replaces the text.
                input.selectAll()
                input.clickPlacesCursor = false
            } else {
                input.clickPlacesCursor = false
                root.editingFinished(input.text)
            }
        }

        function finishFromKey() {
            input.deselect()
            input.clickPlacesCursor = false
            root.editingFinished(input.text)
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.IBeamCursor
            onClicked: {
                if (!input.activeFocus) {
                    input.forceActiveFocus()
                    input.clickPlacesCursor = true
                } else if (!input.clickPlacesCursor) {
                    input.selectAll()
                    input.clickPlacesCursor = true
                } else {
                    input.deselect()
                    input.cursorPosition = input.positionAt(mouse.x, mouse.y)
                }
            }
            onDoubleClicked: {
                input.forceActiveFocus()
                root.selectPartAt(input.positionAt(mouse.x, mouse.y))
            }
        }
    }
}
