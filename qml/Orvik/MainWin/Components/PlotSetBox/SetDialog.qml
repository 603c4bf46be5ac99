import QtQuick 2.15
import QtQuick.Controls 2.15
import Orvik.MainWin.Common 1.0
import "../TrackSetBox"

// Sets up and starts a one-click scan: the band to sweep, the number of
// priority frequencies to find and whether they must be intermodulation-
// compatible ("互调兼容", remembered by the scan settings as soon as it is
// switched). The band is read again from the scan settings each time the
// dialog shows. With "互调兼容" on, the channels follow the coordination plan
// when one is loaded (its row opens the plan dialog).
BaseDialog1 {
    id: root

    // The plan row asks for the plan dialog; the panel opens it.
    signal planRequested()

    closePolicy: Popup.CloseOnEscape

    background: MouseArea {
        objectName: "setBackdrop"
    }

    // A count of 0 would scan five minutes to propose nothing: refused, with a word.
    property bool countRefused: false

    onAboutToShow: {
        root.countRefused = false
        bandRow.reload()
    }
    // The popup gives the focus back to the field that had it last; a fresh
    // start lets the first click select the whole text again.
    onOpened: {
        bandRow.finishEditing()
        countRow.finishEditing()
    }

    function confirm() {
        bandRow.finishEditing()
        countRow.finishEditing()
        var count = parseInt(countRow.countText, 10)
        if (isNaN(count) || count < 1) {
            root.countRefused = true
            return
        }
        root.countRefused = false
        var start = bandRow.startText
        var stop = bandRow.stopText
        root.close()
        freqScanSetModel.autoMonitor = true
        freqScanSetModel.continuousScan()
        freqScanSetModel.peakSwitch = true
        freqScanSetModel.markPriorityFreq = false
        freqScanSetModel.priorityFreqNum = count
        freqScanSetModel.startFreqStr = start
        freqScanSetModel.stopFreqStr = stop
    }

    BaseBackground {
        id: panel
        objectName: "setPanel"
        anchors.centerIn: parent
        width: root.width * 0.36
        // Never shorter than its rows: the title, four rows, the hint and the button area.
        height: Math.max(root.height * 0.34, 35 + 4 * 28 + 3 * 16 + 24 + 50)
        radius: 0

        DialogTitle {
            id: title
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: panel.border.width
            height: 35
            radius: 0
            pressedBorderColor: "transparent"
            releasedBorderColor: "transparent"
            closeIconVisible: true
            onCloseClicked: root.close()

            GeneralLabel {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: "信号扫描提示"
                pixelSize: winManager.fontSize + 4
            }
        }

        Column {
            anchors.top: title.bottom
            anchors.bottom: okArea.top
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width * 0.88
            topPadding: (height - 4 * 28 - 3 * spacing) / 2
            spacing: 16

            FreSetBox {
                id: bandRow
                objectName: "oneClickBandRow"
                width: parent.width
                height: 28
            }

            PointSetBox {
                id: countRow
                objectName: "oneClickCountRow"
                width: parent.width
                height: 28
            }

            Item {
                objectName: "oneClickIntermodRow"
                width: parent.width
                height: 28

                GeneralLabel {
                    x: 0
                    width: parent.width * 0.3
                    height: parent.height
                    text: "互调兼容"
                }

                ToggleSwitch {
                    objectName: "oneClickIntermodSwitch"
                    x: parent.width * 0.32
                    anchors.verticalCenter: parent.verticalCenter
                    height: Math.round(parent.height * 0.8)
                    width: height * 2
                    checked: freqScanSetModel.intermodSwitch
                    onToggled: freqScanSetModel.intermodSwitch = on
                }
            }

            Item {
                objectName: "oneClickPlanRow"
                width: parent.width
                height: 28

                GeneralLabel {
                    x: 0
                    width: parent.width * 0.3
                    height: parent.height
                    text: "协调方案"
                }

                GeneralLabel {
                    objectName: "oneClickPlanSummary"
                    x: parent.width * 0.32
                    width: parent.width * 0.44
                    height: parent.height
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 7
                    // A plan counts only with "互调兼容" on.
                    opacity: freqScanSetModel.intermodSwitch ? 1.0 : 0.5
                    text: planModel.hasPlan ? planModel.summary : "未载入（单一频段）"
                }

                GeneralBtn {
                    objectName: "oneClickPlanButton"
                    x: parent.width * 0.78
                    width: parent.width * 0.22
                    height: parent.height
                    text: "方案…"
                    onClicked: root.planRequested()
                }
            }
        }

        GeneralLabel {
            objectName: "oneClickCountRefused"
            anchors.bottom: okArea.top
            anchors.horizontalCenter: parent.horizontalCenter
            height: 20
            visible: root.countRefused
            color: "#ff6060"
            pixelSize: winManager.fontSize - 1
            text: "优先频率数量须大于 0"
        }

        DialogOkButtonArea {
            id: okArea
            objectName: "setOkArea"
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: panel.border.width
            height: 50
            radius: 0
            text: "确认"
            onOkClicked: root.confirm()
        }
    }
}
