// The reading session: the open title's page list, how its pages form screens (one page, or
// two-page spreads), the current screen and the read-ahead around it. Views draw what it says.
#pragma once

#include "reader/PageLayout.h"
#include "store/PageStore.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class TPageCache;

// Which pages form the screens of a view, in reading order.
class TScreenLayout {
public:
    virtual ~TScreenLayout() = default;
    virtual std::vector<TPageLayout> Screens(const std::vector<TPageMark>& pages) const = 0;
};

// Every page a screen of its own.
class TSinglePageLayout final : public TScreenLayout {
public:
    std::vector<TPageLayout> Screens(const std::vector<TPageMark>& pages) const override;
};

// Facing pages pair off; a marked page (landscape or cover), the shift page and a page left
// without a partner stand alone.
class TSpreadLayout final : public TScreenLayout {
public:
    explicit TSpreadLayout(qint32 shiftPage = 0)
        : FShiftPage(shiftPage) {}
    std::vector<TPageLayout> Screens(const std::vector<TPageMark>& pages) const override;

private:
    qint32 FShiftPage;
};

class TReadingSession : public QObject {
    Q_OBJECT
public:
    // Screens decoded ahead in the reading direction after a screen is shown.
    static constexpr int ReadAheadScreens = 2;

    // databasePath: where the pages' stored bytes are read from; cacheBytes: what decoded pages
    // may take.
    explicit TReadingSession(QString databasePath, qint64 cacheBytes = 0,
                             QObject* parent = nullptr);
    ~TReadingSession() override;

    // Takes the title's page list (PAGE_ID order, images not needed) and stands on startPage, or
    // on its first page when the title has no such page; spreads pair one page later from
    // shiftPage (0: no shift). No screen is shown until Show or a move.
    void Open(std::vector<TPageRow> pages, qint32 startPage = 0, qint32 shiftPage = 0);
    // Lets the title go with its decoded pages; says Closing first, while it is still open.
    void Close();
    bool IsOpen() const { return FOpen; }
    const std::vector<TPageRow>& Pages() const { return FPages; }

    // Spreads on or off. The page the session stands on stays: its screen in the new layout
    // becomes current (not shown until Show).
    void SetSpreads(bool spreads);
    bool Spreads() const { return FSpreads; }
    // "Shift spread by one page": in the spread view, every pairing after the current screen
    // comes one page later (on the screen the shift made, it is taken back). The current screen's
    // first page stays current (not shown until Show). Does nothing without spreads.
    void ShiftSpread();
    // The page from which spreads pair one page later; 0 when they pair as the marks say.
    qint32 ShiftPage() const { return FShiftPage; }
    // Right-to-left reading: a spread's lower page stands on the right.
    void SetRightToLeft(bool rightToLeft) { FRightToLeft = rightToLeft; }
    bool RightToLeft() const { return FRightToLeft; }

    // The screens of the current layout and the current one's index, in reading order.
    const std::vector<TPageLayout>& Screens() const { return FScreens; }
    int ScreenCount() const { return int(FScreens.size()); }
    int Current() const { return FCurrent; }
    // pgSingle without spreads; with spreads pgSemi or pgDouble for the current screen.
    TPageState State() const;
    // The page the session stands on: the current screen's last page once it is shown.
    qint32 CurrentPageId() const { return FPageId; }

    // Makes the screen current and tells the views (ScreenChanged), also when it already was:
    // showing it again redraws it. An index out of range does nothing.
    void Show(int screen);
    void Next() { Show(FCurrent + 1); }
    void Previous() { Show(FCurrent - 1); }

    // The pages of the current screen, lower PAGE_ID first, decoded side by side; the session
    // then stands on the last one. Raises EPageImageError when one cannot be decoded, and stays.
    std::vector<QImage> Pictures();
    // One page (0 or 1) of the current screen, decoded; the session then stands on that page,
    // also when it cannot be decoded (EPageImageError).
    QImage Picture(int index);
    // Decodes the screens around the current one on workers, ahead in the reading direction.
    void ReadAhead();
    // The decoded pages of the open title; only while it is open.
    TPageCache& PageCache();

    // Positions in the page list of the pages on a screen.
    std::vector<int> ScreenPositions(int screen) const;

signals:
    void ScreenChanged(int screen);
    // The open title is about to be let go.
    void Closing();

private:
    std::vector<TPageMark> Marks() const;
    void Layout();

    const QString FPath;
    const qint64 FCacheBytes;
    std::vector<TPageRow> FPages;
    bool FOpen = false;
    bool FSpreads = false;
    bool FRightToLeft = false;
    qint32 FShiftPage = 0;
    std::vector<TPageLayout> FScreens;
    int FCurrent = 0;
    qint32 FPageId = 0;
    int FDirection = 1;
    std::unique_ptr<TPageCache> FCache;
};
