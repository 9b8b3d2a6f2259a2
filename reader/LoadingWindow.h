// The title loading window TForm3: fetches one title's page list before reading.
#pragma once

#include "store/PageRow.h"

#include <QDialog>
#include <QFutureWatcher>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class TBusyCursor;
class TTitleFetch;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    // The window's result when the fetch was stopped: the title is not opened.
    static constexpr int mrAbort = 3;

    // Centred over its parent window when shown.
    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

    // Shows the window modally while the title's page list is fetched from the file at
    // databasePath; returns QDialog::Accepted once it is all in, mrAbort when Esc stopped the
    // fetch or it failed.
    int Open(const QString& databasePath, const QString& title);
    // The page list of the last accepted Open, handed over once.
    std::vector<TPageRow> TakePages() { return std::exchange(FPages, {}); }

    void FormShow();
    void FormActivate();
    void FormKeyDown(QKeyEvent* event);
    void ApplicationEvents1Idle();

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Starts the fetch as a job of the page service; FetchDone takes its rows or its error.
    void FetchTitle(const QString& title);
    void FetchDone();
    void EndFetch();

    QString FPath;
    QString FTitle;
    std::vector<TPageRow> FPages;
    std::shared_ptr<TTitleFetch> FFetch;
    QFutureWatcher<std::vector<TPageRow>>* FWatcher = nullptr;
    std::unique_ptr<TBusyCursor> FBusy;
};

extern TForm3* Form3;
