#pragma once
// TSTD_AboutBox: the about box. The version block's texts, the product's internal name in large
// letters, and three links (the maker's web address and two support mail addresses) that are
// settings: [About] Web, Mail1, Mail2 in About.ini in the program's folder, defaulting to strings
// 201, 202, 203. A click opens the link with the desktop's URL handler; a mail link gets the subject
// "Необходима техподдержка по системе '<ProductName>'" and the body "System DateTime---> <now>".
#include <QDialog>
#include <QStringList>
#include <QUrl>

#include <functional>

class QLabel;

class TSTD_AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TSTD_AboutBox(QWidget* parent = nullptr);
    QStringList Links() const { return m_links; }
    // What a click on a label with this text opens (invalid: nothing).
    static QUrl LinkUrl(const QString& text, const QDateTime& now);
    // The links as set (About.ini) or by default.
    static QStringList ConfiguredLinks();
    // Replaces QDesktopServices::openUrl (tests).
    static void SetUrlOpener(std::function<bool(const QUrl&)> opener);
    // Clicks the link at `index` (as the operator would).
    bool OpenLink(int index);

private:
    QStringList m_links;
};
