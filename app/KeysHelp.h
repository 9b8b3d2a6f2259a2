// TKeysHelp: every key and mouse action of the reader, in one list.
#pragma once

#include <QDialog>
#include <QString>

#include <vector>

struct TKeyHelpLine {
    QString Keys;
    QString Action;
};

// The reader's keys and mouse actions, in the order the list shows them.
const std::vector<TKeyHelpLine>& readerKeyHelp();

class TKeysHelp : public QDialog {
    Q_OBJECT
public:
    explicit TKeysHelp(QWidget* parent = nullptr);
};
