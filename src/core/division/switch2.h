#pragma once

#include "core/division/enums.h"

#include <cstdint>
#include <memory>
#include <vector>

class TInst;
class TStudent;
class TStudentList;
class TBan;
class TProgress;

// Two students and how different they are. Students are held by their task index, which the
// limit on a task's students (kMaxNOSOfInst) keeps within 16 bits, and the record is packed to
// 12 bytes: the list of a grade of 10,000 holds 50 million of them (600 MB). Difference is
// then 4-byte aligned: read it by value, never bind a reference or pointer to it.
#pragma pack(push, 4)
struct TSwitch2Group
{
    std::uint16_t Item0;
    std::uint16_t Item1;
    double Difference;
};
#pragma pack(pop)
static_assert(sizeof(TSwitch2Group) == 12);

class TPairDifference;

// The pair list of a run (BuldList) is held compactly: per pair 5 bytes, its place in the order the
// list is built in (which names its two students) and a 12-bit code that orders as the difference
// does (the top bits of its single-precision form); where two codes are equal the difference is
// worked out again. Comparisons thus come out exactly as on the differences themselves, and the
// sort leaves every pair, ties included, where it leaves them in a list of full records.
inline constexpr std::size_t kPairRecordBytes = 5;
// Bytes the pair list of a run over this many free students takes, the largest part of a
// division's memory (n (n - 1) / 2 pairs).
inline long long PairListBytes(long long freeStudents)
{
    return freeStudents < 2
               ? 0
               : freeStudents * (freeStudents - 1) / 2 * static_cast<long long>(kPairRecordBytes);
}

class TSwitch2GroupList
{
public:
    explicit TSwitch2GroupList(TInst* inst);
    ~TSwitch2GroupList();

    std::size_t Count() const { return FCompact ? FPacked.size() : FItems.size(); }
    // The pair at place i (by value: a compact list has no records to refer to).
    TSwitch2Group operator[](std::size_t i) const;
    TStudent* Item0(std::size_t i) const;
    TStudent* Item1(std::size_t i) const;
    bool Sorted() const { return FSorted; }
    TSorSCKind SortSCKind() const { return FSortSCKind; }

    void AddGroup(const TStudent* item0, const TStudent* item1, double difference);
    // Every two students of the list once, the earlier-listed first, with their difference.
    void BuldList(const TStudentList& byItems, TProgress* progress);
    // Sorts by difference, smallest first, in the order the partition procedure leaves ties.
    // Progress counts the pairs that have reached their final place.
    void QuickSortASCAll(TProgress* progress = nullptr);
    // The same sort as far as the first `count` places: they hold what QuickSortASCAll leaves
    // there, ties in the same order, while the rest of the list is left partly sorted. Each
    // partition only moves pairs within its range, so a range that begins at or after `count`
    // cannot change the first places and is not sorted. Progress ends at the list's size.
    void QuickSortASCPrefix(std::size_t count, TProgress* progress = nullptr);
    // How many leading places are in their sorted order (the whole list after QuickSortASCAll).
    std::size_t SortedCount() const { return FSortedCount; }
    // One group per student of the target class without a preset, the moving student first.
    void BuldList已决学生调班(const TStudent* 主动学生, const TBan* 目标班级);

private:
#pragma pack(push, 1)
    struct TPackedPair
    {
        std::uint32_t Low; // place in the built order (28 bits), low 4 bits of the code above
        std::uint8_t High; // high 8 bits of the code
    };
#pragma pack(pop)
    static_assert(sizeof(TPackedPair) == kPairRecordBytes);
    // The positions, in the list given to BuldList, of the two students of the pair built at place.
    void Positions(std::uint32_t place, std::size_t& a, std::size_t& b) const;
    double PackedDifference(const TPackedPair& pair) const;
    void SortPackedPrefix(long long needed, TProgress* progress);
    void SortItemsPrefix(long long needed, TProgress* progress);

    TInst* FInst;
    std::vector<TSwitch2Group> FItems;
    bool FCompact = false;
    std::vector<TPackedPair> FPacked;
    std::unique_ptr<TPairDifference> FDiff; // of the compact list
    std::vector<std::uint16_t> FIndex;      // task index per position of the compact list
    std::size_t FSortedCount = 0;
    bool FSorted = false;
    TSorSCKind FSortSCKind = sckASC;
};

// The difference of two students over every balanced quantity of the task, as the pair list
// uses it. Built once per run; the per-student figures are gathered up front.
class TPairDifference
{
public:
    TPairDifference(TInst* inst, const TStudentList& students);
    // a and b are positions in the student list given to the constructor.
    double Difference(std::size_t a, std::size_t b) const;

private:
    // A segment the student is a member of, with his amount and the term the amount adds when
    // the other student is not a member.
    struct TMembership
    {
        std::uint32_t Param;
        double Amount;
        double Alone;
    };
    // Where each student's entries begin in a flat array; student s has [At[s], At[s + 1]).
    template <typename T> struct TRagged
    {
        std::vector<std::uint32_t> At;
        std::vector<T> Items;
    };

    // The subjects' terms of every two marks, worked out once: for a subject of at most 255
    // distinct marks among the list's students, a table over them and no mark (row 0), each two
    // once (the term does not depend on their order), 0 where the two add nothing. A subject
    // whose marks are more, or whose table would pass the tables' budget, is worked out pair by
    // pair. A table stands for a subject only where a term is 0 just when its marks are equal.
    void BuildTermTables(const TStudentList& students);

    std::size_t FSubjects = 0;
    std::vector<std::uint8_t> FMarkRank; // student × subject: the mark's row in its table
    std::vector<std::size_t> FTableAt;   // per subject: where its table begins in FTerms
    std::vector<char> FTabled;           // per subject: whether it has a table
    bool FAnyTabled = false;
    std::vector<double> FTerms;
    std::vector<double> FSubjectPC0;
    std::vector<double> FParamPC0;
    std::vector<double> FSparseWeight;
    std::vector<double> FExtreme;      // student × subject; NaN without a mark item
    TRagged<TMembership> FMemberships; // per student, segments by position, ascending
    TRagged<std::uint32_t> FSparse;    // per student, quantities carried, ascending
    double FIdealBNOS = 0;
    double FTrackCount = 0;
};
