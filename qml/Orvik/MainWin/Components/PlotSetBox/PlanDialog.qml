import QtQuick 2.15
import QtQuick.Controls 2.15
import Orvik.MainWin.Common 1.0

// The coordination plan of the one-click scan's "互调兼容" mode: its groups
// (name, count, band, grid step, equipment profile or own spacing, backups),
// the quiet threshold, the ranges to keep clear and the frequencies already
// on air. Opened from and saved to plan files; "应用" checks the edits with
// the plan reader and keeps them, or says what is wrong and keeps the dialog.
// A group with its own numbers keeps the guards it was loaded with (or the
// defaults); a profile brings its own.
BaseDialog1 {
    id: root

    closePolicy: Popup.CloseOnEscape
    z: 2

    background: MouseArea {
        objectName: "planBackdrop"
    }

    property string errorText: ""

    // The profiles as the drop-down shows them; "" is the group's own numbers.
    readonly property var profileIds: [""].concat(planModel.profileNames)
    function profileLabel(id) {
        if (id === "")
            return "自定义"
        if (id === "generic-analog-handheld")
            return "模拟手持"
        if (id === "generic-in-ear")
            return "入耳监听"
        if (id === "generic-digital")
            return "数字设备"
        return id
    }
    readonly property var profileLabels: profileIds.map(profileLabel)

    function reload() {
        groupRows.clear()
        var groups = planModel.groups
        for (var i = 0; i < groups.length; ++i)
            groupRows.append(rowOf(groups[i]))
        thresholdInput.setText(planModel.hasPlan ? String(planModel.thresholdDbm) : "-90")
        excludeField.text = planModel.excludeText
        fixedField.text = planModel.fixedText
        root.errorText = ""
    }

    function rowOf(group) {
        return {
            "name": String(group.name), "count": String(group.count), "start": String(group.start),
            "stop": String(group.stop), "stepKhz": String(group.stepKhz), "profile": String(group.profile),
            "spacing": String(group.spacing), "im2": String(group.im2), "im3": String(group.im3),
            "fifth": String(group.fifth), "backups": String(group.backups)
        }
    }

    function addGroup() {
        var last = groupRows.count > 0 ? groupRows.get(groupRows.count - 1) : null
        groupRows.append({
            "name": "组" + (groupRows.count + 1), "count": "4",
            "start": last ? last.start : freqScanSetModel.startFreqStr,
            "stop": last ? last.stop : freqScanSetModel.stopFreqStr,
            "stepKhz": "25", "profile": "generic-analog-handheld", "spacing": "0.350", "im2": "0.100",
            "im3": "0.050", "fifth": "0.000", "backups": "0"
        })
    }

    function apply() {
        var groups = []
        for (var i = 0; i < groupRows.count; ++i) {
            var row = groupRows.get(i)
            groups.push({
                "name": row.name, "count": row.count, "start": row.start, "stop": row.stop,
                "stepKhz": row.stepKhz, "profile": row.profile, "spacing": row.spacing, "im2": row.im2,
                "im3": row.im3, "fifth": row.fifth, "backups": row.backups
            })
        }
        var threshold = parseFloat(thresholdInput.inputItem.text)
        root.errorText = planModel.applyEdits(groups, isNaN(threshold) ? 1 : threshold, excludeField.text,
                                              fixedField.text)
        if (root.errorText === "")
            root.close()
    }

    onAboutToShow: reload()

    Connections {
        target: planModel
        // A plan opened from a file shows at once.
        function onPlanChanged() {
            if (root.visible)
                root.reload()
        }
    }

    ListModel {
        id: groupRows
    }

    // The columns of a group row, as parts of its width.
    readonly property var columns: [0.14, 0.08, 0.12, 0.12, 0.09, 0.18, 0.1, 0.08, 0.06]
    function columnX(index, width) {
        var x = 0
        for (var i = 0; i < index; ++i)
            x += columns[i]
        return x * width
    }
    function columnWidth(index, width) {
        return columns[index] * width - 4
    }

    BaseBackground {
        id: panel
        objectName: "planPanel"
        anchors.centerIn: parent
        width: Math.min(root.width * 0.62, 900)
        height: Math.min(root.height * 0.86, 620)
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
                text: "协调方案"
                pixelSize: winManager.fontSize + 4
            }
        }

        Item {
            id: body
            anchors.top: title.bottom
            anchors.topMargin: 8
            anchors.bottom: errorLabel.top
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width * 0.94

            // ---- the file -------------------------------------------------
            Item {
                id: fileRow
                width: parent.width
                height: 28

                GeneralLabel {
                    objectName: "planNameLabel"
                    width: parent.width * 0.4
                    height: parent.height
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 7
                    text: planModel.hasPlan ? "方案：" + planModel.planName : "未载入方案"
                }

                Row {
                    anchors.right: parent.right
                    height: parent.height
                    spacing: 6

                    GeneralBtn {
                        objectName: "planOpenButton"
                        width: fileRow.width * 0.14
                        height: fileRow.height
                        text: "载入"
                        onClicked: coordinationFiles.openPlan()
                    }
                    GeneralBtn {
                        objectName: "planSaveButton"
                        width: fileRow.width * 0.14
                        height: fileRow.height
                        text: "保存"
                        onClicked: coordinationFiles.savePlan()
                    }
                    GeneralBtn {
                        objectName: "planClearButton"
                        width: fileRow.width * 0.14
                        height: fileRow.height
                        text: "清除"
                        onClicked: {
                            planModel.clearPlan()
                            root.reload()
                        }
                    }
                }
            }

            // ---- threshold, exclusions, fixed frequencies ------------------
            Column {
                id: planRows
                anchors.top: fileRow.bottom
                anchors.topMargin: 8
                width: parent.width
                spacing: 6

                Item {
                    width: parent.width
                    height: 26
                    GeneralLabel {
                        width: parent.width * 0.22
                        height: parent.height
                        text: "安静门限 (dBm)"
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 7
                    }
                    NumInput {
                        id: thresholdInput
                        objectName: "planThresholdInput"
                        x: parent.width * 0.24
                        width: parent.width * 0.16
                        height: parent.height
                        defaultText: "-90"
                    }
                }

                Item {
                    width: parent.width
                    height: 26
                    GeneralLabel {
                        width: parent.width * 0.22
                        height: parent.height
                        text: "排除频段 (MHz)"
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 7
                    }
                    TextField {
                        id: excludeField
                        objectName: "planExcludeField"
                        x: parent.width * 0.24
                        width: parent.width * 0.76
                        height: parent.height
                        padding: 2
                        leftPadding: 6
                        color: "white"
                        selectByMouse: true
                        font.pixelSize: winManager.fontSize
                        verticalAlignment: TextInput.AlignVCenter
                        placeholderText: "例如 600-608, 610-611"
                        placeholderTextColor: "#808080"
                        background: Rectangle {
                            color: "black"
                            border.width: 1
                            border.color: excludeField.activeFocus ? "#00BFFF" : "#828282"
                        }
                    }
                }

                Item {
                    width: parent.width
                    height: 26
                    GeneralLabel {
                        width: parent.width * 0.22
                        height: parent.height
                        text: "固定频率 (MHz)"
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 7
                    }
                    TextField {
                        id: fixedField
                        objectName: "planFixedField"
                        x: parent.width * 0.24
                        width: parent.width * 0.76
                        height: parent.height
                        padding: 2
                        leftPadding: 6
                        color: "white"
                        selectByMouse: true
                        font.pixelSize: winManager.fontSize
                        verticalAlignment: TextInput.AlignVCenter
                        placeholderText: "例如 612.350, 614.100"
                        placeholderTextColor: "#808080"
                        background: Rectangle {
                            color: "black"
                            border.width: 1
                            border.color: fixedField.activeFocus ? "#00BFFF" : "#828282"
                        }
                    }
                }
            }

            // ---- groups -----------------------------------------------------
            Item {
                id: header
                anchors.top: planRows.bottom
                anchors.topMargin: 10
                width: parent.width
                height: 22

                Repeater {
                    model: ["名称", "数量", "起始 MHz", "终止 MHz", "步进 kHz", "设备", "间隔 MHz", "备用", ""]
                    GeneralLabel {
                        x: root.columnX(index, header.width)
                        width: root.columnWidth(index, header.width)
                        height: header.height
                        horizontalAlignment: Text.AlignHCenter
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 7
                        pixelSize: winManager.fontSize - 1
                        color: "#a0a0a0"
                        text: modelData
                    }
                }
            }

            ListView {
                id: groupList
                objectName: "planGroupList"
                anchors.top: header.bottom
                anchors.bottom: addButton.top
                anchors.bottomMargin: 6
                width: parent.width
                clip: true
                spacing: 4
                boundsBehavior: Flickable.StopAtBounds
                model: groupRows

                delegate: Item {
                    id: groupRow
                    objectName: "planGroupRow_" + index
                    width: groupList.width
                    height: 26

                    readonly property int rowIndex: index
                    readonly property string profile: model.profile

                    // The fields write back into the list's row as they change.
                    function setField(role, value) {
                        groupRows.setProperty(groupRow.rowIndex, role, String(value))
                    }

                    TextField {
                        id: nameField
                        objectName: "planGroupName"
                        x: root.columnX(0, groupRow.width)
                        width: root.columnWidth(0, groupRow.width)
                        height: groupRow.height
                        padding: 2
                        leftPadding: 4
                        color: "white"
                        selectByMouse: true
                        font.pixelSize: winManager.fontSize - 1
                        verticalAlignment: TextInput.AlignVCenter
                        text: model.name
                        onTextEdited: groupRow.setField("name", text)
                        background: Rectangle {
                            color: "black"
                            border.width: 1
                            border.color: nameField.activeFocus ? "#00BFFF" : "#828282"
                        }
                    }

                    Repeater {
                        // The number columns: role and column.
                        model: [["count", 1], ["start", 2], ["stop", 3], ["stepKhz", 4], ["spacing", 6],
                                ["backups", 7]]
                        NumInput {
                            readonly property string role: modelData[0]
                            objectName: "planGroup_" + role
                            x: root.columnX(modelData[1], groupRow.width)
                            width: root.columnWidth(modelData[1], groupRow.width)
                            height: groupRow.height
                            // A profile brings its own spacing.
                            enabled: role !== "spacing" || groupRow.profile === ""
                            opacity: enabled ? 1.0 : 0.5
                            // Read once: the field keeps what is typed; a row being
                            // taken down may no longer have its entry.
                            defaultText: {
                                var entry = groupRows.get(groupRow.rowIndex)
                                return entry ? String(entry[role]) : ""
                            }
                            onEditingFinished: groupRow.setField(role, currentValue)
                        }
                    }

                    GeneralCombox {
                        objectName: "planGroupProfile"
                        x: root.columnX(5, groupRow.width)
                        width: root.columnWidth(5, groupRow.width)
                        height: groupRow.height
                        pixelSize: winManager.fontSize - 1
                        model: root.profileLabels
                        currentIndex: Math.max(0, root.profileIds.indexOf(groupRow.profile))
                        onActivated: groupRow.setField("profile", root.profileIds[index])
                    }

                    GeneralBtn {
                        objectName: "planGroupRemove"
                        x: root.columnX(8, groupRow.width)
                        width: root.columnWidth(8, groupRow.width)
                        height: groupRow.height
                        text: "删除"
                        onClicked: groupRows.remove(groupRow.rowIndex)
                    }
                }
            }

            GeneralBtn {
                id: addButton
                objectName: "planAddGroupButton"
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 4
                width: parent.width * 0.18
                height: 26
                text: "添加分组"
                onClicked: {
                    root.addGroup()
                    groupList.positionViewAtEnd()
                }
            }
        }

        GeneralLabel {
            id: errorLabel
            objectName: "planErrorLabel"
            anchors.bottom: okArea.top
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width * 0.94
            height: 22
            horizontalAlignment: Text.AlignHCenter
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 7
            visible: root.errorText !== ""
            color: "#ff6060"
            pixelSize: winManager.fontSize - 1
            text: root.errorText
        }

        DialogOkButtonArea {
            id: okArea
            objectName: "planOkArea"
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: panel.border.width
            height: 50
            radius: 0
            text: "应用"
            onOkClicked: root.apply()
        }
    }
}
