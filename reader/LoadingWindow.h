// The title loading window TForm3: copies one title's page rows into memory before reading.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>

#include <memory>

class QLabel;
class TTitleFetch;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    // The window's result when the fetch was stopped: the title is not opened.
    static constexpr int mrAbort = 3;

    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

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
    // Fetches the selected title on a worker while this thread keeps dispatching events.
    void FetchTitle(const QString& title);

    std::unique_ptr<TTitleFetch> FFetch;
};

extern TForm3* Form3;
