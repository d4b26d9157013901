// The new row dialog's model: its labels and value texts by data type, the steps through the
// attributes with their button states, refused values, the key check, and a group whose keys
// cannot be read.
#include "dmi/dmistruct.h"
#include "wizard_engine_fixture.h"
#include "workbench/new_row_model.h"
#include "workbench/value_texts.h"

namespace workbench::test {
namespace {

namespace nc = new_row_control;

class NewRowModelTest : public WizardEngineTest {
protected:
    // Row values of the group as the wizard builds them: id and data type per attribute.
    DmiAttributeValues* rowValues(DmiId group, std::vector<std::pair<DmiId, std::uint32_t>> attributes) {
        DmiAttributeValues* v = DteAllocAttributeValues(static_cast<std::uint32_t>(attributes.size()));
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            v->list[i].id = attributes[i].first;
            v->list[i].data.type = attributes[i].second;
        }
        values_.reset(v);
        query_.connection = boards_.connection;
        query_.componentId = boards_.ids[1];
        query_.groupId = group;
        return v;
    }
    struct FreeValues {
        void operator()(DmiAttributeValues* v) const { DteFreeAttributeValues(v, 1); }
    };
    std::unique_ptr<DmiAttributeValues, FreeValues> values_;
    DteRequestBlock query_;
};

TEST_F(NewRowModelTest, StepsThroughTheAttributesAndChecksTheKeys) {
    NewRowModel m(query_, rowValues(kPortsGroup, {{1, 5}, {2, 8}, {3, 1}, {4, 2}}));
    m.init();
    EXPECT_EQ(m.label(), "[1] Index (Integer32) [KEY]");
    EXPECT_EQ(m.valueText(), "0");
    EXPECT_FALSE(m.prevEnabled());
    EXPECT_TRUE(m.nextEnabled());
    EXPECT_FALSE(m.okEnabled());
    EXPECT_EQ(m.defaultButton(), nc::kNext);
    m.setValueText("1");
    m.next();
    EXPECT_EQ(m.label(), "[2] Label (Display String) [KEY]");
    EXPECT_EQ(m.valueText(), "");
    m.setValueText("alpha");
    m.next();
    EXPECT_EQ(m.label(), "[3] Frames (Counter32)");
    m.setValueText("abc");  // not a number: refused, the dialog stays
    m.next();
    EXPECT_EQ(m.index(), 2u);
    EXPECT_TRUE(m.refused());
    EXPECT_EQ(boxes_.captions(), (std::vector<std::string>{"Invalid Request", "Invalid Entry"}));
    EXPECT_EQ(boxes_.shown.back().text, "The value you entered is not valid for the data type");
    m.setValueText("17");
    m.next();
    EXPECT_EQ(m.label(), "[4] Big (Counter64)");
    EXPECT_EQ(m.valueText(), "0x0:0x0");
    EXPECT_TRUE(m.okEnabled());
    EXPECT_FALSE(m.nextEnabled());
    EXPECT_EQ(m.defaultButton(), nc::kOk);
    m.setValueText("0x1:0x2");
    m.prev();
    EXPECT_EQ(m.valueText(), "17");
    EXPECT_TRUE(m.okEnabled());  // going back keeps OK
    EXPECT_EQ(m.defaultButton(), nc::kNext);
    m.next();
    EXPECT_EQ(m.valueText(), "0x1:0x2");
    boxes_.shown.clear();
    EXPECT_FALSE(m.ok());  // the keys of the first row
    ASSERT_EQ(boxes_.captions(), std::vector<std::string>{"Duplicate Key List"});
    m.prev();
    m.prev();
    m.prev();
    m.setValueText("2");  // Index 2 and Label alpha: no row has both
    m.next();
    m.next();
    m.next();
    ASSERT_TRUE(m.ok());
    std::unique_ptr<DteKeyValueList> keys = m.takeKeyList();
    ASSERT_TRUE(keys);
    ASSERT_NE(keys->values, nullptr);
    EXPECT_EQ(keys->values->count, 2u);
    EXPECT_EQ(keys->values->list[0].data.value.integer, 2);
    EXPECT_EQ(values_->list[3].data.value.counter64, 0x100000002ull);
}

TEST_F(NewRowModelTest, OneAttributeOffersOkAtOnceAndADateStartsToday) {
    NewRowModel one(query_, rowValues(1, {{1, 8}}));
    one.init();
    EXPECT_EQ(one.label(), "[1] Manufacturer (Display String)");
    EXPECT_FALSE(one.prevEnabled());
    EXPECT_FALSE(one.nextEnabled());
    EXPECT_TRUE(one.okEnabled());
    EXPECT_EQ(one.defaultButton(), nc::kOk);

    NewRowModel dates(query_, rowValues(kSettingsGroup, {{6, 5}, {4, 11}, {5, 2}}));
    dates.init();
    dates.next();
    EXPECT_EQ(dates.label(), "[4] Stamp (Date)");
    EXPECT_EQ(dates.valueText().size(), 25u);
    dates.setValueText("20000101000000.000000+000");
    dates.next();
    dates.prev();
    // Back on the date: today's date again, not the one typed.
    EXPECT_NE(dates.valueText(), "20000101000000.000000+000");
    EXPECT_EQ(dates.valueText().size(), 25u);
}

TEST_F(NewRowModelTest, AGroupWhoseKeysCannotBeReadMarksNoKeys) {
    // The group is not in the internal database: its key ids are not known.
    NewRowModel m(query_, rowValues(99, {{1, 5}, {2, 8}}));
    m.init();
    EXPECT_EQ(m.label(), "[1]  (Integer32)");
    m.next();
    EXPECT_EQ(m.label(), "[2]  (Display String)");
    m.ok();
}

}  // namespace
}  // namespace workbench::test
