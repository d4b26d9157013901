// The build-a-test-list wizard without its window, over lists of the test's own: the steps each
// command and request mode walks through, the passed-over row step and Prev after it, the late
// request-mode step of DmiGetMultiple, the Add loops, and the records Done adds to the TEL.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dmi/dmistruct.h"
#include "engine/dte.h"
#include "engine/dte_handle.h"
#include "engine/dte_tel.h"
#include "workbench/message_port.h"
#include "workbench/wizard_model.h"
#include "workbench/wizard_table.h"

namespace workbench {
namespace {

using namespace dmi_cmd;
namespace step = wizard_step;

constexpr DmiId kKeyedGroup = 10;
constexpr DmiId kPlainGroup = 11;

class RecordingBoxes final : public MessageBoxPort {
public:
    BoxAnswer show(BoxOwner, BoxIcon, BoxButtons buttons, const std::string& caption, const std::string& text) override {
        shown.push_back(caption + ": " + text);
        if (!answers.empty()) {
            const BoxAnswer a = answers.front();
            answers.erase(answers.begin());
            return a;
        }
        return buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Yes;
    }
    std::vector<std::string> shown;
    std::vector<BoxAnswer> answers;
};

// Two systems, three components, a keyed and a plain group, three attributes.
class ListsOfTheTest final : public WizardSource {
public:
    std::vector<std::pair<std::string, DteConnection*>> systems() override {
        return {{"lab1", reinterpret_cast<DteConnection*>(0x1000)}, {"lab2", reinterpret_cast<DteConnection*>(0x2000)}};
    }
    std::uint32_t connectionId(DteConnection*) override { return 0; }
    std::vector<WizardLine> commands(const WizardQuery&) override {
        std::vector<WizardLine> out;
        for (std::size_t i = 0; i < kWizardTableRows; ++i) {
            const DteCommandCode c = wizardStepTable()[i].code;
            if (out.empty() || out.back().data != c) out.push_back({DteCommandName(c), c});
        }
        return out;
    }
    std::vector<WizardLine> components(const WizardQuery&) override { return {{"Comp1", 1}, {"Comp2", 2}, {"Comp3", 3}}; }
    std::vector<WizardLine> groups(const WizardQuery&) override { return {{"Keyed", kKeyedGroup}, {"Plain", kPlainGroup}}; }
    std::vector<WizardLine> groupAttributes(const WizardQuery&) override { return {{"A1", 1}, {"A2", 2}, {"A3", 3}}; }
    std::vector<WizardLine> classStrings(const WizardQuery&) override { return {{"LAB|Keyed|001", kKeyedGroup}}; }
    std::vector<WizardRowLine> rows(const WizardQuery& q) override {
        if (q.command != kListComponentsByClass && q.groupId != kKeyedGroup) return {};
        return {{"0x1,0xa,R0: 0x1", {1, kKeyedGroup, 1, 0}}, {"0x1,0xa,R1: 0x2", {1, kKeyedGroup, 1, 1}}};
    }
    std::vector<WizardLine> fileTypes(const WizardQuery&) override { return {{"DMI MIF File Name", 2}, {"DMI MIF File Data", 3}}; }
    bool groupHasKeys(const WizardQuery& q) override { return q.groupId == kKeyedGroup; }
    std::uint32_t attributeType(const WizardQuery&) override { return type; }
    std::vector<std::uint32_t> intendedErrors(const DteTelCommand&) override {
        ++errorQueries;
        return {0x102, 0x104};
    }
    std::string errorText(std::uint32_t code) override { return "error " + std::to_string(code); }
    bool askNewRowValues(const WizardQuery& q, DmiAttributeValues*& values, DteKeyValueList*& keys) override {
        values = DteAllocAttributeValues(2);
        values->list[0].id = 1;
        values->list[0].data.type = 5;
        values->list[0].data.value.integer = 4;
        values->list[1].id = 2;
        values->list[1].data.type = 5;
        keys = new DteKeyValueList(q.componentId, q.groupId, 0);
        return true;
    }
    std::uint32_t type = 5;
    int errorQueries = 0;
};

// The choices a walk makes: the line picked at each list step.
struct Choices {
    int groupLine = 0;  // 0 the keyed group, 1 the plain one
    int mode = 0;
};

int lineOf(const WizardModel& m, const std::string& text) {
    const auto& lines = m.screen().lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == text) return static_cast<int>(i);
    }
    return -1;
}

// Walks from step 1 to the done step, answering each step; the steps and titles seen.
std::vector<std::string> walk(WizardModel& m, DteCommandCode command, Choices c = {}) {
    std::vector<std::string> seen;
    for (int guard = 0; guard < 20 && m.currentStep() != step::kDone; ++guard) {
        seen.push_back(std::to_string(m.currentStep()) + " " + m.screen().title);
        int line = 0;
        std::string text;
        switch (m.currentStep()) {
            case step::kCommand: line = lineOf(m, DteCommandName(command)); break;
            case step::kRequestMode: line = c.mode; break;
            case step::kGroup: line = c.groupLine; break;
            case step::kRow: line = command == kDeleteRow ? 0 : 1; break;
            case step::kAttribute: line = command == kGetMultiple ? 1 : 0; break;
            case step::kClassString: line = 1; break;
            case step::kValue: text = "5"; break;
            case step::kFileName: text = "/mifs/a.mif"; break;
            case step::kLanguage: text = "English"; break;
            default: break;
        }
        if (!m.next(line, text)) break;
    }
    seen.push_back(std::to_string(m.currentStep()) + " " + m.screen().title);
    return seen;
}

class Wizard : public ::testing::Test {
protected:
    void SetUp() override { setMessageBoxPort(&boxes); }
    void TearDown() override {
        DteDestroyTel(tel);
        setMessageBoxPort(nullptr);
    }
    // The records of the TEL's steps, step by step.
    std::vector<std::vector<DteTelCommand>> telSteps() const {
        std::vector<std::vector<DteTelCommand>> out;
        std::uint32_t key = 0;
        for (void* d = DteHandleFirst(tel, &key); d; d = DteHandleNext(tel, &key)) {
            const auto* s = static_cast<const DteTelStep*>(d);
            out.emplace_back(s->commands, s->commands + s->commands[0].count);
        }
        return out;
    }
    RecordingBoxes boxes;
    ListsOfTheTest lists;
    DteHandle tel = DteCreateTel();
};

TEST_F(Wizard, StepSequencesPerCommandAndRequestMode) {
    struct Case {
        const char* what;
        DteCommandCode command;
        Choices choices;
        std::vector<std::uint32_t> steps;
        std::vector<int> titles = {};  // the step numbers shown, when not 1, 2, 3, ...
    };
    const Case cases[] = {
        {"DmiRegister", kRegister, {}, {1, 2, 14}},
        {"DmiSetConfig asks for its language", kSetConfig, {}, {1, 2, 13, 14}},
        {"DmiListComponents Unique asks for a component", kListComponents, {0, 0}, {1, 2, 3, 4, 14}},
        {"DmiListComponents First goes from the mode to done", kListComponents, {0, 1}, {1, 2, 3, 14}},
        {"DmiListComponents Next", kListComponents, {0, 2}, {1, 2, 3, 4, 14}},
        {"DmiListComponentsByClass Unique", kListComponentsByClass, {0, 0}, {1, 2, 3, 4, 9, 6, 14}},
        {"DmiListComponentsByClass First", kListComponentsByClass, {0, 1}, {1, 2, 3, 9, 6, 14}},
        {"DmiListGroups First", kListGroups, {0, 1}, {1, 2, 3, 4, 14}},
        {"DmiListAttributes Next", kListAttributes, {0, 2}, {1, 2, 3, 4, 5, 7, 14}},
        {"DmiListLanguages", kListLanguages, {}, {1, 2, 4, 14}},
        {"DmiGetAttribute on a keyed group", kGetAttribute, {0, 0}, {1, 2, 4, 5, 6, 7, 14}},
        // A passed-over step keeps its number: the attribute step is still the sixth.
        {"DmiGetAttribute on a group without keys passes the row", kGetAttribute, {1, 0}, {1, 2, 4, 5, 7, 14},
         {1, 2, 3, 4, 6, 7}},
        {"DmiSetAttribute", kSetAttribute, {0, 0}, {1, 2, 4, 5, 6, 7, 10, 14}},
        {"DmiGetMultiple asks for its mode late", kGetMultiple, {0, 2}, {1, 2, 4, 5, 6, 7, 3, 14}},
        {"DmiSetMultiple without keys", kSetMultiple, {1, 0}, {1, 2, 4, 5, 7, 10, 14}, {1, 2, 3, 4, 6, 7, 8}},
        {"DmiAddRow", kAddRow, {}, {1, 2, 4, 5, 14}},
        {"DmiDeleteRow", kDeleteRow, {}, {1, 2, 4, 5, 6, 14}},
        {"DmiAddComponent", kAddComponent, {}, {1, 2, 11, 12, 14}},
        {"DmiAddGroup", kAddGroup, {}, {1, 2, 4, 11, 12, 14}},
        {"DmiDeleteLanguage", kDeleteLanguage, {}, {1, 2, 4, 13, 14}},
        {"DmiDeleteGroup", kDeleteGroup, {}, {1, 2, 4, 5, 14}},
    };
    for (const Case& c : cases) {
        WizardModel m(lists, tel);
        m.start();
        const std::vector<std::string> seen = walk(m, c.command, c.choices);
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const int number = c.titles.empty() ? static_cast<int>(i + 1) : c.titles[i];
            expected.push_back(std::to_string(c.steps[i]) + " Step " + std::to_string(number) + ":");
        }
        EXPECT_EQ(seen, expected) << c.what;
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(Wizard, PrevAfterAPassedOverRowStep) {
    WizardModel m(lists, tel);
    m.start();
    ASSERT_TRUE(m.next(0, ""));                                        // lab1
    ASSERT_TRUE(m.next(lineOf(m, "DmiGetAttribute"), ""));
    ASSERT_TRUE(m.next(0, ""));                                        // Comp1
    ASSERT_TRUE(m.next(1, ""));                                        // the plain group: no row step
    EXPECT_EQ(m.currentStep(), step::kAttribute);
    EXPECT_EQ(m.screen().title, "Step 6:");  // the passed-over row step keeps its number
    EXPECT_EQ(m.screen().row, "N/A");
    m.prev();
    EXPECT_EQ(m.currentStep(), step::kGroup);
    EXPECT_EQ(m.screen().title, "Step 4:");
    // The next Next comes back to the attribute step, not past it.
    ASSERT_TRUE(m.next(1, ""));
    EXPECT_EQ(m.currentStep(), step::kAttribute);
    EXPECT_EQ(m.screen().title, "Step 6:");
    ASSERT_TRUE(m.next(0, ""));
    EXPECT_EQ(m.currentStep(), step::kDone);
    EXPECT_EQ(m.screen().title, "Step 7:");
    // Enter on the last step never runs past it.
    EXPECT_FALSE(m.next(0, ""));
    EXPECT_EQ(m.currentStep(), step::kDone);
    // Prev walks the history back to step 1.
    for (int i = 0; i < 6; ++i) m.prev();
    EXPECT_EQ(m.currentStep(), step::kSystem);
    EXPECT_EQ(m.screen().title, "Step 1:");
}

TEST_F(Wizard, EmptyListsAndGetMultipleTexts) {
    WizardModel m(lists, tel);
    m.start();
    m.next(0, "");
    m.next(lineOf(m, "DmiDeleteRow"), "");
    m.next(0, "");
    // A group without rows: "Invalid Selection" and the group step stays.
    EXPECT_FALSE(m.next(1, ""));
    EXPECT_EQ(m.currentStep(), step::kGroup);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], "Invalid Selection: No items are available that match your previous selection(s)");

    // DmiGetMultiple: the mode step keeps the group, attribute and row texts.
    WizardModel g(lists, tel);
    g.start();
    g.next(0, "");
    g.next(lineOf(g, "DmiGetMultiple"), "");
    g.next(0, "");
    g.next(0, "");
    g.next(1, "");  // the first row
    ASSERT_EQ(g.currentStep(), step::kAttribute);
    EXPECT_EQ(g.screen().lines.front(), "--- Get all Attributes ---");
    g.next(2, "");  // A2
    ASSERT_EQ(g.currentStep(), step::kRequestMode);
    EXPECT_EQ(g.screen().group, "Keyed");
    EXPECT_EQ(g.screen().attribute, "A2");
    EXPECT_EQ(g.screen().row, "0x1,0xa,R0: 0x1");
    EXPECT_EQ(g.screen().lines, (std::vector<std::string>{"Unique", "First", "Next"}));
}

TEST_F(Wizard, GetMultipleOverThreeComponentsMakesOneStepOfThreeRecords) {
    WizardModel m(lists, tel);
    m.start();
    m.next(0, "");
    m.next(lineOf(m, "DmiGetMultiple"), "");
    for (int comp = 0; comp < 3; ++comp) {
        ASSERT_EQ(m.currentStep(), step::kComponent) << comp;
        EXPECT_EQ(m.screen().title, "Step 3:");
        m.next(comp, "");
        m.next(0, "");
        m.next(comp == 2 ? 0 : 1, "");  // the last without a key list
        m.next(comp == 1 ? 0 : 2, "");  // the second: all attributes
        m.next(1, "");                  // First
        ASSERT_EQ(m.currentStep(), step::kDone);
        EXPECT_TRUE(m.screen().enabled.count(wizard_control::kAddComp));
        WizardOptions o;
        o.iterations = 2;
        o.maxCount = 9;
        if (comp < 2) {
            m.addComp(o);
        } else {
            ASSERT_TRUE(m.done(o));
        }
    }
    EXPECT_TRUE(m.anythingCommitted());
    EXPECT_EQ(m.currentStep(), step::kSystem);
    const auto steps = telSteps();
    ASSERT_EQ(steps.size(), 1u);
    ASSERT_EQ(steps[0].size(), 3u);
    EXPECT_EQ(steps[0][0].count, 3);
    EXPECT_EQ(steps[0][1].count, 0);
    for (int i = 0; i < 3; ++i) {
        const DteTelCommand& r = steps[0][static_cast<std::size_t>(i)];
        EXPECT_EQ(r.command, kGetMultiple);
        EXPECT_EQ(r.componentId, static_cast<DmiId>(i + 1));
        EXPECT_EQ(r.groupId, kKeyedGroup);
        EXPECT_EQ(r.requestMode, 1u);
        EXPECT_EQ(r.repeat, 2);
        EXPECT_EQ(r.maxCount, 9u);
        EXPECT_EQ(r.connectionNumber, 1u);
    }
    ASSERT_TRUE(steps[0][0].values);
    EXPECT_EQ(steps[0][0].values->count, 1u);
    EXPECT_EQ(steps[0][0].values->list[0].id, 2u);
    EXPECT_EQ(steps[0][1].values, nullptr);  // all attributes: no list
    EXPECT_EQ(steps[0][0].flags, kDteFlagKeysFromRow);
    EXPECT_EQ(steps[0][2].flags, 0u);
    EXPECT_EQ(std::string(DteCommandName(steps[0][0].command)) + "(" + std::to_string(steps[0][0].count) + ")",
              "DmiGetMultiple(3)");
}

TEST_F(Wizard, SetMultipleWithThreeValuesAndAddComponentWithTwoFiles) {
    WizardModel m(lists, tel);
    m.start();
    m.next(0, "");
    m.next(lineOf(m, "DmiSetMultiple"), "");
    m.next(0, "");
    m.next(1, "");  // no keys
    for (int a = 0; a < 3; ++a) {
        ASSERT_EQ(m.currentStep(), step::kAttribute) << a;
        ASSERT_TRUE(m.next(a, ""));
        ASSERT_EQ(m.currentStep(), step::kValue);
        if (a < 2) {
            m.addAttr(-1, std::to_string(11 * (a + 1)));
        } else {
            EXPECT_FALSE(m.next(-1, "x"));  // refused: the step starts over
            EXPECT_EQ(m.screen().editText, "0");
            ASSERT_TRUE(m.next(-1, "33"));
        }
    }
    ASSERT_EQ(m.currentStep(), step::kDone);
    WizardOptions o;
    o.setMode = 2;
    EXPECT_TRUE(m.screen().enabled.count(wizard_control::kRelease));
    ASSERT_TRUE(m.done(o));

    m.next(0, "");
    m.next(lineOf(m, "DmiAddComponent"), "");
    for (const char* file : {"/mifs/a.mif", "/mifs/b.mif"}) {
        ASSERT_EQ(m.currentStep(), step::kFileType);
        m.next(1, "");
        ASSERT_TRUE(m.next(-1, file));
        ASSERT_EQ(m.currentStep(), step::kDone);
        if (std::string(file) == "/mifs/a.mif") m.addLang();
    }
    ASSERT_TRUE(m.done({}));

    const auto steps = telSteps();
    ASSERT_EQ(steps.size(), 2u);
    const DteTelCommand& set = steps[0][0];
    EXPECT_EQ(set.setMode, 2u);
    ASSERT_TRUE(set.values);
    ASSERT_EQ(set.values->count, 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(set.values->list[i].id, i + 1);
        EXPECT_EQ(set.values->list[i].data.type, 5u);
        EXPECT_EQ(set.values->list[i].data.value.integer, static_cast<std::int32_t>(11 * (i + 1)));
    }
    const DteTelCommand& add = steps[1][0];
    ASSERT_TRUE(add.files);
    ASSERT_EQ(add.files->count, 2u);
    EXPECT_EQ(add.files->list[0].fileType, 3u);
    EXPECT_STREQ(add.files->list[1].fileData->body, "/mifs/b.mif");
    EXPECT_EQ(add.files->list[1].fileData->size, std::strlen("/mifs/b.mif") + 1);  // counts its NUL
}

TEST_F(Wizard, RecordFieldsPerCommand) {
    // ByClass with a class string and a row: flags 2 and 32, the string, the row's component and group.
    {
        WizardModel m(lists, tel);
        m.start();
        m.next(0, "");
        m.next(lineOf(m, "DmiListComponentsByClass"), "");
        m.next(0, "");  // Unique
        m.next(1, "");  // Comp2
        m.next(1, "");  // the class string
        m.next(2, "");  // the second row
        WizardOptions o;
        o.getPragma = true;
        o.getDescription = true;
        o.maxCount = 4;
        ASSERT_TRUE(m.done(o));
    }
    // DmiSetConfig with an empty language; DmiAddRow with the new row dialog's values and keys.
    {
        WizardModel m(lists, tel);
        m.start();
        m.next(1, "");  // lab2
        m.next(lineOf(m, "DmiSetConfig"), "");
        ASSERT_TRUE(m.next(-1, ""));  // no language typed
        ASSERT_TRUE(m.done({}));
    }
    {
        WizardModel m(lists, tel);
        m.start();
        m.next(1, "");
        m.next(lineOf(m, "DmiAddRow"), "");
        m.next(2, "");
        m.next(0, "");
        ASSERT_TRUE(m.done({}));
    }
    const auto steps = telSteps();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[1][0].command, kSetConfig);
    EXPECT_EQ(steps[1][0].classOrLanguage, nullptr);
    const DteTelCommand& byClass = steps[0][0];
    EXPECT_EQ(byClass.command, kListComponentsByClass);
    EXPECT_EQ(byClass.flags, kDteFlagClassString | kDteFlagKeysFromRow);
    EXPECT_STREQ(byClass.classOrLanguage, "LAB|Keyed|001");
    EXPECT_EQ(byClass.componentId, 2u);
    EXPECT_EQ(byClass.dbComponentId, 1u);
    EXPECT_EQ(byClass.groupId, kKeyedGroup);
    EXPECT_EQ(byClass.row, 1u);
    EXPECT_EQ(byClass.keyCount, 1u);
    EXPECT_EQ(byClass.requestMode, 0u);
    EXPECT_EQ(byClass.getPragma, 1);
    EXPECT_EQ(byClass.getDescription, 1);
    EXPECT_EQ(byClass.maxCount, 4u);
    EXPECT_EQ(byClass.reserved2, 0xFFFFFFFFu);
    const DteTelCommand& addRow = steps[2][0];
    EXPECT_EQ(addRow.connectionNumber, 2u);
    EXPECT_EQ(addRow.componentId, 3u);
    ASSERT_TRUE(addRow.values);
    EXPECT_EQ(addRow.values->count, 2u);
    EXPECT_EQ(addRow.values->list[0].data.value.integer, 4);
    ASSERT_TRUE(addRow.keyList);
    EXPECT_EQ(addRow.keyList->groupId, kKeyedGroup);
    EXPECT_EQ(addRow.requestMode, 1u);  // no request-mode step
}

TEST_F(Wizard, TheErrorBoxChoosesAnIntendedError) {
    auto toDone = [&](WizardModel& m) {
        m.start();
        m.next(0, "");
        m.next(lineOf(m, "DmiSetAttribute"), "");
        m.next(0, "");
        m.next(0, "");
        m.next(1, "");
        m.next(0, "");
        m.next(-1, "7");
        ASSERT_EQ(m.currentStep(), step::kDone);
    };
    {
        WizardModel m(lists, tel);
        toDone(m);
        WizardOptions o;
        o.error = true;
        m.errorCheck(true, o);
        m.errorCheck(true, o);  // twice: the first probe is not kept
        EXPECT_EQ(m.screen().lines, (std::vector<std::string>{"error 258", "error 260"}));
        EXPECT_FALSE(m.screen().enabled.count(wizard_control::kPrev));
        m.prev();
        EXPECT_EQ(m.currentStep(), step::kDone) << "Prev stays off once Error was checked";
        o.errorLine = 1;
        o.iterations = 3;
        ASSERT_TRUE(m.done(o));
    }
    {
        WizardModel m(lists, tel);
        toDone(m);
        WizardOptions o;
        o.error = true;
        m.errorCheck(true, o);
        o.error = false;
        m.errorCheck(false, o);
        o.iterations = 5;
        ASSERT_TRUE(m.done(o));
    }
    const auto steps = telSteps();
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0][0].flags & kDteFlagIntendedError, kDteFlagIntendedError);
    EXPECT_EQ(steps[0][0].userIntendedError, 0x104u);
    EXPECT_EQ(steps[0][0].repeat, 3);
    ASSERT_TRUE(steps[0][0].values);
    EXPECT_EQ(steps[0][0].values->list[0].data.value.integer, 7);
    EXPECT_EQ(steps[1][0].flags & kDteFlagIntendedError, 0u);
    EXPECT_EQ(steps[1][0].userIntendedError, 0u);
    EXPECT_EQ(steps[1][0].repeat, 5);
    EXPECT_EQ(lists.errorQueries, 3);
}

TEST_F(Wizard, CancelAsksOnlyAfterADone) {
    WizardModel m(lists, tel);
    m.start();
    EXPECT_TRUE(m.cancel());
    EXPECT_TRUE(boxes.shown.empty());
    m.next(0, "");
    m.next(lineOf(m, "DmiGetVersion"), "");
    ASSERT_TRUE(m.done({}));
    boxes.answers = {BoxAnswer::No};
    EXPECT_FALSE(m.cancel());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].rfind("Confirm Your Request: If you Cancel now", 0), 0u);
    EXPECT_TRUE(m.cancel());
}

}  // namespace
}  // namespace workbench
