#pragma once

class QDialog;
class QDialogButtonBox;

// The "确定"/"取消" row of a dialog: "确定" (object name okButton) is the default button, "取消"
// (cancelButton) rejects the dialog. The caller connects the box's accepted() to what 确定 does.
QDialogButtonBox* OkCancelButtons(QDialog* dialog);
