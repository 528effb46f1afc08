#pragma once

#include <QString>

#include <stdexcept>

// Raised for internal misuse: the text is the operation's name with the offending value,
// e.g. "StringToBWK(abc)". It marks a bug, not a user error; user input is checked beforehand.
class EZebError : public std::runtime_error
{
public:
    explicit EZebError(const QString& message) : std::runtime_error(message.toStdString()), FMessage(message)
    {
    }
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};
