// Dialog 130, "Select a directory": a tree of the file system's folders, listed as each item is
// first expanded, with the chosen or typed folder in the edit below it. Folders are listed by
// their absolute paths, so the process's current folder never changes.
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "workbench/session_dialogs.h"
#include "workbench/shell_events.h"

namespace workbench {
namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kListedRole = Qt::UserRole + 1;

QString pathOf(const QTreeWidgetItem* item) { return item ? item->data(0, kPathRole).toString() : QString(); }

// The child's path: the parent's, a separator unless it already ends with one, and the name.
QString childPath(const QString& parent, const QString& name) {
    return parent.endsWith(QLatin1Char('/')) ? parent + name : parent + QLatin1Char('/') + name;
}

}  // namespace

CSelectDirDlg::CSelectDirDlg(QWidget* parent) : CHelpDialog(parent, 130, 0) {
    setWindowTitle(QStringLiteral("Select a directory"));
    auto* layout = new QVBoxLayout(this);
    tree_ = new QTreeWidget(this);
    setControlId(tree_, 1002);
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(tree_);
    edit_ = new QLineEdit(this);
    setControlId(edit_, 1003);
    layout->addWidget(edit_);
    auto* buttons = new QHBoxLayout;
    QPushButton* ok = makeButton(1, QStringLiteral("OK"));
    ok->setDefault(true);
    QPushButton* cancel = makeButton(2, QStringLiteral("Cancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(360, 420);

    QObject::connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        listChildren(item);
        item->setIcon(0, style()->standardIcon(item->parent() ? QStyle::SP_DirOpenIcon : QStyle::SP_DriveHDIcon));
    });
    QObject::connect(tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (item->parent()) item->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
        if (item == tree_->currentItem()) choose(item);
    });
    QObject::connect(tree_, &QTreeWidget::currentItemChanged, this,
                     [this](QTreeWidgetItem* current, QTreeWidgetItem*) { choose(current); });
    QObject::connect(ok, &QPushButton::clicked, this, [this] {
        path_ = toBytes(edit_->text());
        accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto* root = new QTreeWidgetItem(tree_, QStringList(QStringLiteral("/")));
    root->setData(0, kPathRole, QStringLiteral("/"));
    root->setIcon(0, style()->standardIcon(QStyle::SP_DriveHDIcon));
    root->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    const QString current = QDir::currentPath();
    walkTo(current);
    edit_->setText(current);
    QApplication::restoreOverrideCursor();
}

void CSelectDirDlg::showEvent(QShowEvent* e) {
    centreOnParent();
    CHelpDialog::showEvent(e);
}

void CSelectDirDlg::listChildren(QTreeWidgetItem* item) {
    if (!item || item->data(0, kListedRole).toBool()) return;
    item->setData(0, kListedRole, true);
    const QString path = pathOf(item);
    const QDir dir(path);
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        if (name.startsWith(QLatin1Char('.'))) continue;
        auto* child = new QTreeWidgetItem(item, QStringList(name));
        child->setData(0, kPathRole, childPath(path, name));
        child->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
        child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    if (item->childCount() == 0) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void CSelectDirDlg::walkTo(const QString& folder) {
    QTreeWidgetItem* item = tree_->topLevelItem(0);
    if (pathOf(item) == folder) {
        tree_->setCurrentItem(item);
        return;
    }
    while (item) {
        listChildren(item);
        item->setExpanded(true);
        tree_->scrollToItem(item);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* child = item->child(i);
            const QString p = pathOf(child);
            if (p == folder) {
                tree_->setCurrentItem(child);
                tree_->scrollToItem(child);
                return;
            }
            if (folder.startsWith(p + QLatin1Char('/'))) next = child;
        }
        item = next;
    }
}

void CSelectDirDlg::choose(QTreeWidgetItem* item) {
    if (!item) return;
    edit_->setText(pathOf(item));
}

QTreeWidgetItem* CSelectDirDlg::itemOf(const QString& folder) const {
    QTreeWidgetItem* item = tree_->topLevelItem(0);
    if (pathOf(item) == folder) return item;
    while (item) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* child = item->child(i);
            if (pathOf(child) == folder) return child;
            if (folder.startsWith(pathOf(child) + QLatin1Char('/'))) next = child;
        }
        item = next;
    }
    return nullptr;
}

}  // namespace workbench
