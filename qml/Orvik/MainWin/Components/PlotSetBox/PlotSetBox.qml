import QtQuick 2.15
import MyModel 1.0
import Orvik.MainWin.Common 1.0

// The chart's curves, the TV channel raster and the monitoring mode. The
// curve drop-down picks which curve the switch beside it shows or hides (the
// max-hold, minimum, average, occupancy or the waterfall); the clear button
// starts every held curve and the occupancy again. In the one-click mode it
// starts a one-click scan through its two dialogs and counts the scan's five
// minutes down.
BaseBackground {
    id: root

    readonly property int scanDurationS: 300
    property int totalTime: scanDurationS
    readonly property bool oneClickShown: modeCombox.displayText === "一键扫描"

    // The mode as the drop-down shows it.
    function writeMonitorStatus() {
        if (modeCombox.displayText === "手动监控")
            freqScanSetModel.monitorStatus = "manual"
        else if (modeCombox.displayText === "一键扫描")
            freqScanSetModel.monitorStatus = "auto"
    }

    function twoDigits(value) {
        return value < 10 ? "0" + value : String(value)
    }

    function countdownText(seconds) {
        var left = Math.max(seconds, 0)
        return twoDigits(Math.floor(left / 60)) + ":" + twoDigits(left % 60)
    }

    pressedColor: "transparent"
    releasedColor: "transparent"
    pressedBorderColor: "transparent"
    releasedBorderColor: "transparent"

    Image {
        anchors.fill: parent
        source: "qrc:/res/panel_bg.png"
        smooth: true
    }

    readonly property real rowHeight: Math.min(root.height * 0.24, 30)
    readonly property real comboWidth: root.width * 0.45

    // The curve drop-down's entries, in order, and the switch of each.
    readonly property var curveNames: ["峰值曲线", "最小曲线", "平均曲线", "占用率", "瀑布图"]
    function curveShown(index) {
        switch (index) {
        case 1: return freqScanSetModel.minimumSwitch
        case 2: return freqScanSetModel.averageSwitch
        case 3: return freqScanSetModel.occupancySwitch
        case 4: return freqScanSetModel.waterfallSwitch
        default: return freqScanSetModel.peakSwitch
        }
    }
    function setCurveShown(index, on) {
        switch (index) {
        case 1: freqScanSetModel.minimumSwitch = on; break
        case 2: freqScanSetModel.averageSwitch = on; break
        case 3: freqScanSetModel.occupancySwitch = on; break
        case 4: freqScanSetModel.waterfallSwitch = on; break
        default: freqScanSetModel.peakSwitch = on
        }
    }

    // The TV channel rasters: the shown names and the stored region ids.
    readonly property var rasterNames: ["无频道栅格", "中国频道", "欧洲频道", "美国频道", "日本频道", "澳大利亚频道"]
    readonly property var rasterIds: ["", "cn", "eu", "us", "jp", "au"]

    // ---- curves --------------------------------------------------------------

    Item {
        id: peakRow
        x: root.width * 0.05
        y: root.height * 0.2 - root.rowHeight / 2
        width: root.width * 0.9
        height: root.rowHeight

        GeneralCombox {
            id: curveCombox
            objectName: "peakCurveCombox"
            width: root.comboWidth
            height: parent.height
            model: root.curveNames
        }

        PicButton {
            objectName: "peakToggleButton"
            readonly property bool shown: root.curveShown(curveCombox.currentIndex)
            x: root.width * 0.5
            width: root.width * 0.18
            height: parent.height
            iconSource: shown ? "qrc:/res/track_peak_icon_on.png" : "qrc:/res/track_peak_icon_off.png"
            down: shown
            onClicked: root.setCurveShown(curveCombox.currentIndex, !shown)
        }

        PicButton {
            objectName: "peakClearButton"
            x: root.width * 0.72
            width: root.width * 0.18
            height: parent.height
            iconSource: "qrc:/res/clear_icon.png"
            onClicked: freqScanSetModel.clearPeakPoints()
        }
    }

    // ---- TV channel raster ---------------------------------------------------

    Item {
        id: rasterRow
        x: root.width * 0.05
        y: root.height * 0.5 - root.rowHeight / 2
        width: root.width * 0.9
        height: root.rowHeight

        GeneralCombox {
            id: rasterCombox
            objectName: "tvRasterCombox"
            // Narrower than the row: the panel's middle stays clear.
            width: root.width * 0.4
            height: parent.height
            model: root.rasterNames
            Component.onCompleted: currentIndex = Math.max(0, root.rasterIds.indexOf(freqScanSetModel.tvRasterRegion))
            onActivated: freqScanSetModel.tvRasterRegion = root.rasterIds[index]
        }
    }

    // ---- monitoring mode -----------------------------------------------------

    Item {
        id: modeRow
        x: root.width * 0.05
        y: root.height * 0.8 - root.rowHeight / 2
        width: root.width * 0.9
        height: root.rowHeight

        GeneralCombox {
            id: modeCombox
            objectName: "monitorModeCombox"
            width: root.comboWidth
            height: parent.height
            model: ["手动监控", "一键扫描"]
            Component.onCompleted: {
                if (freqScanSetModel.monitorStatus === "manual")
                    currentIndex = 0
                else if (freqScanSetModel.monitorStatus === "auto")
                    currentIndex = 1
            }
            onPressedChanged: root.writeMonitorStatus()
            // A choice from the list does not press the box itself, so it is
            // written here as well; otherwise the mode would lag behind.
            onActivated: root.writeMonitorStatus()
        }

        GeneralLabel {
            objectName: "countdownLabel"
            x: root.width * 0.48
            width: root.width * 0.22
            height: parent.height
            horizontalAlignment: Text.AlignHCenter
            visible: freqScanSetModel.autoMonitor
            color: "#46fa32"
            ttfUrl: "qrc:/font/DS-DIGII.TTF"
            pixelSize: winManager.fontSize
            // Smaller in a narrow column rather than cut short.
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 7
            elide: Text.ElideNone
            text: root.countdownText(root.totalTime)
            // Paused while the analyser is away.
            opacity: root.oneClickPaused ? 0.45 : 1.0
        }

        PicButton {
            objectName: "oneClickStartButton"
            x: root.width * 0.72
            width: root.width * 0.18
            height: parent.height
            visible: !freqScanSetModel.autoMonitor && root.oneClickShown
            iconSource: "qrc:/res/one_click_start_icon.png"
            onClicked: {
                if (!serialPortModel.connected)
                    return
                tipsDialog.open()
            }
        }

        PicButton {
            objectName: "oneClickStopButton"
            x: root.width * 0.72
            width: root.width * 0.18
            height: parent.height
            visible: freqScanSetModel.autoMonitor && root.oneClickShown
            iconSource: "qrc:/res/one_click_stop_icon.png"
            onClicked: {
                freqScanSetModel.autoMonitor = false
                freqScanSetModel.stopScan()
                freqScanSetModel.markPriorityFreq = true
            }
        }
    }

    // The scan counts only time the analyser is measuring: while it is
    // unplugged the countdown pauses; when the same analyser is connected
    // again, sweeping goes on and the countdown with it. Another analyser
    // ends the scan with a word, so no result rests on a mix of two.
    readonly property bool oneClickPaused: freqScanSetModel.autoMonitor
                                           && serialPortModel.connectState !== SerialPortModel.CONNECTED
    property string oneClickPort: ""

    Connections {
        target: freqScanSetModel
        // However the scan ended, the next one starts from the full time.
        function onAutoMonitorChanged() {
            root.totalTime = root.scanDurationS
            root.oneClickPort = freqScanSetModel.autoMonitor ? serialPortModel.currentPortName : ""
        }
    }

    Connections {
        target: serialPortModel
        function onStatusChanged() {
            if (!freqScanSetModel.autoMonitor || serialPortModel.connectState !== SerialPortModel.CONNECTED
                    || freqScanSetModel.scanStatus === "continuous")
                return
            if (serialPortModel.currentPortName === root.oneClickPort) {
                freqScanSetModel.continuousScan()
            } else {
                freqScanSetModel.autoMonitor = false
                freqScanSetModel.stopScan()
                winManager.showPopupMessage("一键扫描已中断：连接的不是原来的分析仪", 1)
            }
        }
    }

    Timer {
        id: countdownTimer
        objectName: "countdownTimer"
        interval: 1000
        repeat: true
        running: freqScanSetModel.autoMonitor && !root.oneClickPaused
        onTriggered: {
            if (root.oneClickPaused)
                return
            root.totalTime -= 1
            if (root.totalTime <= 0) {
                freqScanSetModel.autoMonitor = !freqScanSetModel.autoMonitor
                freqScanSetModel.markPriorityFreq = true
                freqScanSetModel.stopScan()
            }
        }
    }

    TipsDialog {
        id: tipsDialog
        objectName: "tipsDialog"
        onConfirmed: setDialog.open()
    }

    SetDialog {
        id: setDialog
        objectName: "setDialog"
        onPlanRequested: planDialog.open()
    }

    PlanDialog {
        id: planDialog
        objectName: "planDialog"
    }
}
