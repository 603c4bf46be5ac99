import QtQuick 2.15
import QtQuick.Controls 2.15
import Orvik.MainWin.Common 1.0
import "MediaBox"

// The media panel of the menu strip: screen recording, saving the chart or the
// sweep, and an online upload that is not offered (its entries only show a notice).
BaseBackground {
    id: root

    // The blink phase of the record icon while a recording runs.
    property bool timerTriggered: false
    readonly property real stripHeight: height

    implicitWidth: 3 * 2.5 * height
    pressedColor: "transparent"
    releasedColor: "transparent"
    pressedBorderColor: "transparent"
    releasedBorderColor: "transparent"

    Row {
        anchors.fill: parent

        GeneralBtn {
            objectName: "recordButton"
            width: 3 * root.stripHeight
            height: root.stripHeight
            text: "录制视频"
            iconVisible: true
            imageUrl: root.timerTriggered ? "qrc:/res/video_record_icon_pressed.png"
                                          : "qrc:/res/video_record_icon_normal.png"
            onClicked: {
                if (!videoModel.running)
                    videoModel.start()
                else
                    videoModel.stop()
            }
        }

        GeneralBtn {
            objectName: "saveAsButton"
            width: 3 * root.stripHeight
            height: root.stripHeight
            text: "另存为"
            onClicked: saveAsMenu.open()
        }

        GeneralBtn {
            objectName: "uploadButton"
            width: 3 * root.stripHeight
            height: root.stripHeight
            text: "在线上传"
            onClicked: uploadMenu.open()
        }
    }

    Timer {
        objectName: "recordBlinkTimer"
        interval: 1000
        repeat: true
        running: videoModel.running
        onTriggered: root.timerTriggered = !root.timerTriggered
        onRunningChanged: {
            if (!running)
                root.timerTriggered = false
        }
    }

    ComboxMenuBox {
        id: saveAsMenu
        objectName: "saveAsMenu"
        width: 5.5 * root.stripHeight + 200
        // Tall enough for every entry: a press below the pop-up would not reach them.
        height: topPadding + saveAsContent.fullHeight
        topPadding: 35
        leftPadding: 100
        z: 3
        onAboutToShow: {
            // As tall as its entries, but never past the window's bottom: the
            // list then scrolls.
            var top = root.mapToItem(null, 0, 0).y + topPadding
            saveAsContent.fullHeight = Math.min(saveAsContent.entriesHeight,
                                                Math.max(4 * root.stripHeight, _window.screenHeight - top - 8))
            saveAsContent.unfold()
        }

        MediaMenuContent {
            id: saveAsContent
            objectName: "saveAsMenuContent"
            width: 5.5 * root.stripHeight
            // The picture, the sweep and held curves, the priority list, and the
            // files coordinators exchange (the sweep as a scan, the selected
            // frequencies as lists, the coordination report).
            entries: ["图片", "CSV", "CSV(最大值)", "CSV(最小值)", "CSV(平均值)", "CSV(占用率)", "频率列表",
                "Workbench 扫描", "WSM 扫描", "Workbench 频率表", "WSM 频率表", "协调报告"]
            readonly property real entriesHeight: 25 + 40 * entries.length + 10
            fullHeight: entriesHeight
            onEntryClicked: {
                saveAsMenu.close()
                currentIndex = index
                if (text === "图片")
                    resModel.savePng()
                else if (text === "CSV")
                    resModel.saveCsv("Veltro_%1.csv", monitorModel.latestPoints)
                else if (text === "CSV(最大值)")
                    resModel.saveCsv("Veltro_%1.csv.max", monitorModel.peakPoints)
                else if (text === "CSV(最小值)")
                    resModel.saveCsv("Veltro_%1.csv.min", monitorModel.minimumPoints)
                else if (text === "CSV(平均值)")
                    resModel.saveCsv("Veltro_%1.csv.avg", monitorModel.averagePoints)
                else if (text === "CSV(占用率)")
                    // Frequency and percent of the sweeps since the last clear.
                    resModel.saveCsv("Veltro_%1.csv.occupancy", monitorModel.occupancyPoints)
                else if (text === "频率列表")
                    resModel.saveFrequencyList("Veltro_%1_freq.csv")
                else if (text === "Workbench 扫描")
                    coordinationFiles.saveWorkbenchScan(monitorModel.latestPoints)
                else if (text === "WSM 扫描")
                    coordinationFiles.saveWsmScan(monitorModel.latestPoints)
                else if (text === "Workbench 频率表")
                    coordinationFiles.saveWorkbenchList()
                else if (text === "WSM 频率表")
                    coordinationFiles.saveWsmList()
                else if (text === "协调报告")
                    coordinationFiles.saveReport()
            }
        }
    }

    BaseDialog1 {
        id: noticeDialog
        objectName: "uploadNoticeDialog"
        parent: root.parent && root.parent.parent ? root.parent.parent : Overlay.overlay

        BaseBackground {
            anchors.centerIn: parent
            width: noticeDialog.width * 0.32
            height: noticeDialog.height * 0.3
            radius: 0
            pressedBorderColor: "transparent"
            releasedBorderColor: "transparent"

            DialogTitle {
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                height: 35
                radius: 0
                closeIconVisible: true
                onCloseClicked: noticeDialog.close()

                GeneralLabel {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: "注意"
                    pixelSize: winManager.fontSize + 4
                }
            }

            GeneralLabel {
                objectName: "uploadNoticeText"
                anchors.centerIn: parent
                text: "该功能权限不对外开放，敬请期待 !"
                pixelSize: winManager.fontSize + 4
            }

            DialogOkButtonArea {
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                height: 50
                radius: 0
                pressedColor: "transparent"
                releasedColor: "transparent"
                text: "关闭"
                onOkClicked: noticeDialog.close()
            }
        }
    }

    ComboxMenuBox {
        id: uploadMenu
        objectName: "uploadMenu"
        width: 5.5 * root.stripHeight + 500
        height: root.width
        topPadding: 35
        leftPadding: 185
        z: 3
        onAboutToShow: uploadContent.unfold()

        MediaMenuContent {
            id: uploadContent
            objectName: "uploadMenuContent"
            width: 5.5 * root.stripHeight
            fullHeight: 3.5 * root.stripHeight
            entries: ["当前扫描", "所有预存"]
            onEntryClicked: {
                uploadMenu.close()
                noticeDialog.open()
            }
        }
    }
}
