// The title loading window TForm3: copies one title's page rows into memory before reading.
#pragma once

#include "store/PageStore.h"

#include <QDialog>
#include <QFutureWatcher>

#include <memory>
#include <optional>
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

    // Shows the window modally while the title's rows are copied into FDMemTable1; returns
    // QDialog::Accepted once they are all in, mrAbort when Esc stopped the copy or it failed.
    int Open(const QString& title);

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

    QString FTitle;
    std::shared_ptr<TTitleFetch> FFetch;
    QFutureWatcher<std::vector<TPageRow>>* FWatcher = nullptr;
    std::unique_ptr<TBusyCursor> FBusy;
};

extern TForm3* Form3;
