#pragma once

#include <QStringList>

#include <span>

// One row of the built-in syllable table: a syllable in the dictionary's notation (initial in
// capitals, final in small letters, ü as v) and every character that has it as a reading.
struct THanYinRow
{
    const char16_t* Yin;
    const char16_t* HCs; // UTF-16; characters beyond the BMP take two units
};

// The built-in tables of the dictionary, in their fixed order. Readings are stored in the database
// and compared as strings of these syllables, so neither their forms nor their order may change.
const QStringList& SMYinTable();          // the 23 initials
const QStringList& YMYinTable();          // the 37 finals
std::span<const THanYinRow> HCYinTable(); // the 413 syllables with their characters

// The texts of the confusable groups the program starts with: ";" separates groups, "," members.
QString Default混SMSoundsDefineText(); // initials
QString Default混YMSoundsDefineText(); // finals
