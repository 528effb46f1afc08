#pragma once

#include <QString>

// The title of a small dialog that names it by its prompt: the prompt without a closing colon
// ("请检查以下信息：" → "请检查以下信息") when it is short enough to read as a title, else
// fallback. Never the program's name alone: every window says what it is.
QString WindowTitleFromCaption(const QString& caption, const QString& fallback);
