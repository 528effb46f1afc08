#pragma once

class QWidget;
class TBan;
class TInstDocument;
class TStudent;

// "调班": moves a settled student into another class by exchanging him with a student of that class
// whom the user picks among the proposed partners (best first). initialBan may be null (the user
// chooses the class in the dialog). True when an exchange was made; it went through the document
// (undoable), whose Exchanged signal has told the views.
bool RunExchangeDialog(QWidget* parent, TInstDocument& doc, TStudent* student, TBan* initialBan);
