#pragma once

class QDialog;
class QDialogButtonBox;
class QPushButton;

// The "确定"/"取消" row of a dialog: "确定" (object name okButton) is the default button, "取消"
// (cancelButton) rejects the dialog. The caller connects the box's accepted() to what 确定 does.
QDialogButtonBox* OkCancelButtons(QDialog* dialog);
// The two buttons of a row made by OkCancelButtons.
QPushButton* OkButton(const QDialogButtonBox* buttons);
QPushButton* CancelButton(const QDialogButtonBox* buttons);
