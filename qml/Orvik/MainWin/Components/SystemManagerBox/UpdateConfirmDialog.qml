import QtQuick 2.15
import QtQuick.Controls 2.15
import Orvik.MainWin.Common 1.0

// Offers an available update. It closes only through one of its two answers,
// so the update flow never stays waiting for a question nobody sees. Where the
// program cannot replace itself, the offer is the download page instead.
BaseDialog1 {
    id: dialog

    property bool selfUpdate: true

    signal upgradeNow()
    signal upgradeLater()

    closePolicy: Popup.NoAutoClose

    // The shared dialog background closes on a press beside the content; this
    // one takes the press and keeps the dialog open.
    background: Item {
        MouseArea {
            anchors.fill: parent
        }
    }

    Column {
        anchors.centerIn: parent
        width: _window.screenWidth * 0.32

        DialogTitle {
            width: parent.width
            height: _window.screenHeight * 0.05
        }

        BaseBackground {
            width: parent.width
            height: _window.screenHeight * 0.3
            radius: 0
            pressedBorderColor: "red"
            releasedBorderColor: "red"

            GeneralLabel {
                objectName: "updateConfirmText"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: -parent.height * 0.12
                text: "有新版本可升级 !"
                pixelSize: winManager.fontSize + 3
            }

            GeneralLabel {
                objectName: "updateManualText"
                visible: !dialog.selfUpdate
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: parent.height * 0.05
                width: Math.min(implicitWidth, parent.width - 20)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "当前安装方式不能自动升级，请从下载中心获取新版本"
                pixelSize: winManager.fontSize + 1
            }

            DialogYesOrNoButtonArea {
                objectName: "updateConfirmButtons"
                anchors.bottom: parent.bottom
                anchors.bottomMargin: parent.height * 0.08
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width - 2
                height: parent.height * 0.25
                pressedBorderColor: "transparent"
                releasedBorderColor: "transparent"
                pressedColor: "transparent"
                releasedColor: "transparent"
                yesButtonName: dialog.selfUpdate ? "立即升级" : "下载中心"
                noButtonName: "稍后升级"
                onYesClicked: {
                    dialog.close()
                    dialog.upgradeNow()
                }
                onNoClicked: {
                    dialog.close()
                    dialog.upgradeLater()
                }
            }
        }
    }
}
