#pragma once

class QWidget;

// "修改密码": asks twice for the new password (masked, not empty); cancelling either prompt stops,
// different entries show "两次输入不一致！", equal ones are stored for the signed-in user (which
// shows its own success or failure message). True when the new password was stored. With
// repeatOnMismatch the prompts start again after a mismatch instead of stopping: start-up asks so a
// user signed in with a password in the legacy form, who cannot go on without a new one.
bool AskAndChangePassword(QWidget* parent, bool repeatOnMismatch = false);
