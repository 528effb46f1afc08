#pragma once

#include <QString>

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

class TInst;
class TStudent;
class TEVItem;

enum class TEVKind { WishMeet, Maverage, Mexpara, DivisionItem, San };

// The running figures of an item, as a task file keeps them. They are sums built up move by move;
// a recount over the same placement can differ in the last bits, so a saved task brings back these
// very values and goes on from them as the task would have. Fields an item kind has not are 0/empty.
struct TEVFigures
{
    int Settled = 0;          // students placed through the item
    int Disappointed = 0;     // wish item: placed outside the wished class
    double Amount = 0;        // per-class-sum items: the amounts added when students were placed
    std::vector<int> Counts;  // per class: students of the quantity
    std::vector<double> Sums; // per class: their values or amounts
};

// What a book shares with its items: the count of its checkpoints, and the items that moves have
// made dirty since the book last added its scores.
struct TEVBookShared
{
    std::uint64_t Epoch = 1;
    std::vector<TEVItem*> DirtyItems;
    // Something other than a move changed an item (a reset, a settle, new items): the next
    // calculation goes over every item.
    bool NeedFull = true;
};

// One balanced quantity of a task. Its figures follow every placement incrementally; its
// score is 1 - (deviation / PC0)^3 with PC0 = CK / PC0E.
class TEVItem
{
public:
    explicit TEVItem(TInst* inst) : FInst(inst) {}
    virtual ~TEVItem() = default;
    TEVItem(const TEVItem&) = delete;
    TEVItem& operator=(const TEVItem&) = delete;

    virtual TEVKind Kind() const = 0;
    // A short name for reports: "优先", the subject's name, the segment's title …
    virtual QString Name() const = 0;

    virtual double GetPC0E() const = 0;
    virtual double GetCK() const = 0;
    virtual double GetDeviation() = 0;
    virtual void DoOnMove涉评StudentInToBan(TStudent* s, int banIndex) = 0;
    virtual void DoOnMove涉评StudentOutFromBan(TStudent* s, int banIndex) = 0;
    virtual void DoOnSettle涉评StudentToBan(TStudent* s, int banIndex);
    virtual void Reset();
    virtual void DoSetArrayLengthByTrackCount() {}
    // True when placing the student goes through this item (the visits of TStudent::EVVisits).
    virtual bool Concerns(const TStudent* s) const = 0;

    virtual TEVFigures Figures() const;
    // Puts saved figures back (the arrays sized to the classes, as the caller checks); the score
    // follows at the book's next calculation.
    virtual void SetFigures(const TEVFigures& figures);

    double GetPC0() const { return GetCK() / GetPC0E(); }
    void CalcEvaluation();

    // Students concerned by this item who are placed; an item with none is left out of the
    // book's sum. A group concerns every student, though only its members visit its item.
    int Settled涉评人数() const;
    bool ConcernsEveryStudent() const { return FConcernsEveryStudent; }
    // Students placed through this item (its visits).
    int Visited涉评人数() const { return FSettled涉评人数; }
    double 相对偏差() const { return F相对偏差; }
    double Evaluation() const { return FEvaluation; }

    // True when a move changed the figures the deviation reads since the last calculation.
    bool Dirty() const { return FDirty; }
    void MarkDirty()
    {
        FDirty = true;
        FSavedCount = kNoSave;
        if (FShared)
            FShared->NeedFull = true;
    }

    // Takes back the score the item had at the book's last checkpoint (TEVBook::Checkpoint) when
    // every figure its deviation reads is, bit for bit, what it was then: the score is a function
    // of those figures alone, so recalculating would give the same doubles. False, changing
    // nothing, when that cannot be shown.
    bool RestoreCheckpointScore();

protected:
    friend class TEVBook;
    // Called before a move changes a figure the deviation reads: class banIndex (-1 for a figure
    // of the whole item) held value and count. The first change of a class after a checkpoint
    // keeps the old figures, so that a move back can be recognised.
    void NoteChange(int banIndex, double value, int count)
    {
        if (FSaveEpoch != FShared->Epoch)
            StartSave();
        if (FSavedCount == kNoSave)
            return;
        for (int i = 0; i < FSavedCount; ++i)
            if (FSaved[i].Ban == banIndex)
                return;
        if (FSavedCount == kSaveSlots) {
            FSavedCount = kNoSave;
            return;
        }
        FSaved[FSavedCount++] = {banIndex, count, value};
    }
    // A move changed a figure the deviation reads (the item is in a book: FShared is set).
    void DirtyByMove()
    {
        if (!FDirty) {
            FDirty = true;
            FShared->DirtyItems.push_back(this);
        }
    }
    // Equal to the bit, so that -0.0 and 0.0, or two NaNs, are never taken for each other.
    static bool SameBits(double a, double b)
    {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    }
    // Whether the figures kept by NoteChange are, bit for bit, the current ones.
    virtual bool SavedFiguresUnchanged() const = 0;
    // The score from the deviation, as CalcEvaluation takes it.
    void ScoreWithDeviation(double deviation)
    {
        F相对偏差 = deviation / GetPC0();
        FEvaluation = 1.0 - F相对偏差 * F相对偏差 * F相对偏差;
        FDirty = false;
    }

    // How the deviation is taken, for the book's calculation of many items at once.
    enum class TSeries : std::uint8_t { Other, Averages, Sums };
    TSeries FSeries = TSeries::Other;

    struct TSavedFigure
    {
        int Ban;
        int Count;
        double Value;
    };
    static constexpr int kSaveSlots = 2; // the two classes of an exchange
    static constexpr int kNoSave = -1;

    TInst* FInst;
    int FSettled涉评人数 = 0;
    double F相对偏差 = 0;
    double FEvaluation = 0;
    bool FDirty = true;
    bool FConcernsEveryStudent = false;
    // A further score figure that the item keeps beside the two above (the SD of the averages).
    double* FScoreAux = nullptr;

    // What the item held at its first change after the book's last checkpoint.
    std::array<TSavedFigure, kSaveSlots> FSaved{};
    int FSavedCount = kNoSave;
    std::uint64_t FSaveEpoch = 0;
    double FSaved相对偏差 = 0;
    double FSavedEvaluation = 0;
    double FSavedAux = 0;

private:
    void StartSave();
    TEVBookShared* FShared = nullptr; // set when the item enters a book
    std::size_t FPos = 0;             // its place in the book, as of the book's last full calculation
    std::uint64_t FChangedEpoch = 0;  // the checkpoint since which its score was last recalculated
};

// Per-class averages of a value.
class TEV班均序列 : public TEVItem
{
public:
    explicit TEV班均序列(TInst* inst);
    void DoOnMove涉评StudentInToBan(TStudent* s, int banIndex) override;
    void DoOnMove涉评StudentOutFromBan(TStudent* s, int banIndex) override;
    void Reset() override;
    void DoSetArrayLengthByTrackCount() override;
    TEVFigures Figures() const override;
    void SetFigures(const TEVFigures& figures) override;
    virtual bool GetStudentValue(const TStudent* s, double& value) const = 0;

    const std::vector<int>& Settled各班涉评人数Array() const { return FSettled各班涉评人数Array; }
    const std::vector<double>& Settled各班积值Array() const { return FSettled各班积值Array; }
    const std::vector<double>& Settled各班均值Array() const { return FSettled各班均值Array; }
    double SDOfSettled各班均值Array() const { return FSDOfSettled各班均值Array; }
    // Classes without any student of the quantity, kept with every move.
    int EmptyBans() const { return FEmptyBans; }

    // The per-class averages as the spread sees them (see AveragesForSpread): statistics
    // of the view and the result workbook.
    // Keeps the AD it computes in FADOfSettled各班均值Array, a cache that reading refreshes.
    double GetADOfSettled各班均值Array() const;
    double GetMaxDValueOfSettled各班均值Array() const;

    // The values whose spread the item measures. A class without any student of the quantity
    // counts as average 0, whatever average it holds from before, so that leaving a class
    // empty costs as much as it does: a sparse quantity (a subject only a few students have)
    // is spread over the classes instead of gathered in some. Only when fewer students of the
    // quantity are placed than there are classes are some classes necessarily empty; that many
    // of the zeros are left out, so that one student per class is the best spread there too
    // rather than all of them in one class.
    std::vector<double> AveragesForSpread() const;
    // The class's average, 0 for a class without any student of the quantity.
    double AverageOfBan(int banIndex) const;

    // The moves of DoOnMove涉评Student…, with the student's value given (hasValue, value).
    void MoveIn(int banIndex, bool hasValue, double value);
    void MoveOut(int banIndex, bool hasValue, double value);

protected:
    friend class TEVBook;
    double SDOfAverages() const;
    bool SavedFiguresUnchanged() const override;
    void CountEmptyBans();

    std::vector<int> FSettled各班涉评人数Array;
    std::vector<double> FSettled各班积值Array;
    std::vector<double> FSettled各班均值Array;
    double FSDOfSettled各班均值Array = 0;
    mutable double FADOfSettled各班均值Array = 0;
    int FEmptyBans = 0;
};

// Per-class sums of an amount.
class TEV班积序列 : public TEVItem
{
public:
    explicit TEV班积序列(TInst* inst);
    void DoOnSettle涉评StudentToBan(TStudent* s, int banIndex) override;
    void DoOnMove涉评StudentInToBan(TStudent* s, int banIndex) override;
    void DoOnMove涉评StudentOutFromBan(TStudent* s, int banIndex) override;
    void Reset() override;
    void DoSetArrayLengthByTrackCount() override;
    TEVFigures Figures() const override;
    void SetFigures(const TEVFigures& figures) override;
    double GetCK() const override;
    double GetDeviation() override;
    // The deviation from the population SD of the per-class sums (the SD itself but for groups).
    virtual double DeviationFromSD(double sd) const { return sd; }
    virtual double GetNOA() const = 0;
    virtual double GetCKBase() const = 0;
    virtual bool GetStudentAmount(const TStudent* s, double& amount) const = 0;

    const std::vector<int>& Settled各班涉评人数Array() const { return FSettled各班涉评人数Array; }
    const std::vector<double>& Settled各班积数Array() const { return FSettled各班积数Array; }

    // The moves of DoOnMove涉评Student…, with the student's amount given (hasAmount, amount).
    void MoveIn(int banIndex, bool hasAmount, double amount)
    {
        const auto k = static_cast<std::size_t>(banIndex);
        ++FSettled各班涉评人数Array[k];
        if (hasAmount) {
            NoteChange(banIndex, FSettled各班积数Array[k], 0);
            FSettled各班积数Array[k] += amount;
            DirtyByMove();
        }
    }
    void MoveOut(int banIndex, bool hasAmount, double amount)
    {
        const auto k = static_cast<std::size_t>(banIndex);
        --FSettled各班涉评人数Array[k];
        if (hasAmount) {
            NoteChange(banIndex, FSettled各班积数Array[k], 0);
            FSettled各班积数Array[k] -= amount;
            DirtyByMove();
        }
    }

protected:
    bool SavedFiguresUnchanged() const override;

    double FSettled积数 = 0;
    std::vector<int> FSettled各班涉评人数Array;
    std::vector<double> FSettled各班积数Array;
};
