// CBrowseDetailForm: the right pane of a database browser window (dialog 109). It shows the
// component, group or attribute selected in the tree, read from the browser's database; for an
// attribute the value of one row, with First, Prev and Next Row to step through a table's rows,
// Set to store a new value in that row, and an enumeration list that drops down over the value
// box. Window thread only; value reads and sets of the Service Provider block it (the please-wait
// box paints meanwhile).
#pragma once

#include <QAbstractButton>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "workbench/browse_rows.h"
#include "workbench/browser_tree_model.h"
#include "workbench/doc_view.h"
#include "workbench/value_texts.h"

class QGridLayout;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

struct DteConnection;

namespace workbench {

// The owner-drawn drop-down button (1159): a grey face with a white and a black edge and a black
// arrow pointing down.
class CDropDownArrowButton final : public QAbstractButton {
public:
    explicit CDropDownArrowButton(QWidget* parent) : QAbstractButton(parent) {}
    QSize sizeHint() const override { return {16, 20}; }

protected:
    void paintEvent(QPaintEvent* e) override;
};

class CBrowseDetailForm final : public CView {
public:
    explicit CBrowseDetailForm(QWidget* parent);

    // Makes the window tall enough for the form.
    void onInitialUpdate() override;
    // Any hint but 2: the enumeration list and the drop-down button go, and the row buttons and
    // Set are disabled.
    void onUpdate(CView* sender, long hint) override;

    // Empties every field and shows nothing.
    void Clear();
    void ShowComponent(DteConnection* connection, int kind, std::uint32_t component);
    void ShowGroup(DteConnection* connection, int kind, std::uint32_t component, std::uint32_t group);
    void ShowAttribute(DteConnection* connection, int kind, std::uint32_t component, std::uint32_t group,
                       std::uint32_t attribute);

    void OnFirstRow();
    void OnPrevRow();
    void OnNextRow();
    void OnSet();
    void OnDropDown();
    void OnEnumerationChosen(int entry);

    // What the form shows (component 0: nothing).
    BrowserNodeData shownNode() const { return shown_; }
    const BrowseRowCursor& rows() const { return rows_; }
    std::uint32_t keyCount() const { return keyCount_; }
    bool readOnly() const { return readOnly_; }
    bool enumerationFilled() const { return enumFilled_; }

private:
    // The fourteen text fields, exchanged with the edit controls.
    struct Fields {
        std::string accessStorage, attributeDescription, attributeName, attributePragma, attributeType, value,
            componentDescription, componentName, componentPragma, groupClass, groupDescription, groupKeys, groupName,
            groupPragma;
    };

    // What the form needs of an attribute, copied from the engine's record.
    struct AttributeFacts {
        bool found = false;
        std::string name, description, pragma;
        std::uint32_t type = 0, access = 0, storage = 0;
        std::vector<std::uint32_t> values;  // the enumeration, in the attribute's order
        std::vector<std::string> names;
        // Entries that point into these names.
        std::vector<EnumEntry> table() const;
    };

    void remember(DteConnection* connection, int kind);
    DteConnection* connection() const;
    void componentFields();
    void groupFields();
    void attributeFields();
    AttributeFacts attributeFacts() const;
    void readValue(const AttributeFacts& attribute);
    // The entry selected (-1: none).
    int fillEnumeration(const AttributeFacts& attribute, bool select, std::uint32_t current);
    void putFields();
    void applyStates(const DetailControlStates& states);
    void showValueBox();
    void stepRows(void (BrowseRowCursor::*step)());
    void reselectValue();

    QLineEdit* makeEdit(QWidget* parent, unsigned id, bool editable = false);
    // A label and a read-only edit a row, in a grid of the box.
    struct FieldRow {
        const char* label;
        unsigned id;
        QLineEdit** edit;
    };
    QGridLayout* addFields(QGroupBox* box, std::initializer_list<FieldRow> rows);

    Fields fields_;
    QLineEdit* componentName_ = nullptr;
    QLineEdit* componentDescription_ = nullptr;
    QLineEdit* componentPragma_ = nullptr;
    QLineEdit* groupName_ = nullptr;
    QLineEdit* groupClass_ = nullptr;
    QLineEdit* groupDescription_ = nullptr;
    QLineEdit* groupKeys_ = nullptr;
    QLineEdit* groupPragma_ = nullptr;
    QLineEdit* attributeName_ = nullptr;
    QLineEdit* attributeDescription_ = nullptr;
    QLineEdit* attributeType_ = nullptr;
    QLineEdit* accessStorage_ = nullptr;
    QLineEdit* attributePragma_ = nullptr;
    QLineEdit* value_ = nullptr;
    QListWidget* enumeration_ = nullptr;
    CDropDownArrowButton* dropDown_ = nullptr;
    QPushButton* set_ = nullptr;
    QPushButton* firstRow_ = nullptr;
    QPushButton* prevRow_ = nullptr;
    QPushButton* nextRow_ = nullptr;
    QGroupBox* attributeBox_ = nullptr;

    int kind_ = 0;
    // The connection by its engine id: a connection closed meanwhile is found no more.
    std::uint32_t connectionId_ = 0;
    BrowserNodeData shown_;
    std::uint32_t dataType_ = 0;
    std::uint32_t keyCount_ = 0;
    BrowseRowCursor rows_;
    bool readOnly_ = false;
    bool enumFilled_ = false;
    bool fillingList_ = false;
};

}  // namespace workbench
