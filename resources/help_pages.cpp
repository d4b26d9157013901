// The texts of the workbench's help pages, by context number.
#include "resources/help_pages.h"

namespace resources {
namespace {

// The text views string literals, so a page handed out stays valid for the whole run and the
// caller frees nothing.
struct HelpPage {
    unsigned context;
    std::string_view text;
};

constexpr HelpPage kPages[] = {
    {kHelpContents,
     "<h2>Velt Workbench</h2>"
     "<p>The workbench tests DMI 2.0 components through a Service Provider.</p>"
     "<ul><li><b>Sessions</b>: a session holds its settings, notes and one test execution list (TEL).</li>"
     "<li><b>Database</b>: connect to a Service Provider, browse its database or the workbench's "
     "internal database, install and uninstall components.</li>"
     "<li><b>Tests</b>: build a TEL, submit it and watch it run in the Test Monitor.</li>"
     "<li><b>Window</b>: the Event Monitor shows DMI indications as they arrive.</li></ul>"},
    {kHelpGlossary,
     "<h2>Glossary</h2><dl>"
     "<dt>DMI</dt><dd>Desktop Management Interface, version 2.0.</dd>"
     "<dt>MIF</dt><dd>Management Information Format: the text that describes a component.</dd>"
     "<dt>BIF</dt><dd>The compiled form of a MIF that the internal database is built from.</dd>"
     "<dt>SP</dt><dd>Service Provider: keeps the component database and answers commands.</dd>"
     "<dt>TEL</dt><dd>Test execution list: DMI commands with their arguments, run as one test.</dd>"
     "</dl>"},
    {kHelpDmtfContact,
     "<h2>DMTF contact information</h2>"
     "<p>The Distributed Management Task Force publishes the DMI specifications. "
     "Its current addresses are listed on its web site.</p>"},
    {504,
     "<h2>Submitting a test execution list</h2>"
     "<p><b>Iteration Count</b> runs the whole list that many times; <b>Max Simultaneous</b> is the "
     "largest number of commands in flight at once (1 to 65535 each). <b>Disable Result Logging</b> "
     "runs the list without writing its results to the log file or the Test Monitor.</p>"},
    {508,
     "<h2>Session notes</h2><p>Free text kept with the session and saved in its session file.</p>"},
    {509,
     "<h2>Preferences</h2><p>The session's options: confirmations, test data logging and its "
     "outputs, component id alignment, the default counts of the Submit dialog and the default "
     "data-file directory. They are saved with the session; restoring connections is kept in the "
     "program's profile.</p>"},
    {kHelpUsingHelp,
     "<h2>Using Help</h2><p>Press F1 for help on the current window. Press Shift+F1, then click a "
     "button, menu item or window for help on it. Help Topics lists every topic.</p>"},
};

// Stands in for contexts without an entry. Context 0 is not such a case: it is kHelpContents and
// has its own page.
constexpr std::string_view kNoTopic = "<h2>Velt Workbench</h2><p>No help topic is available for this item.</p>";

}  // namespace

std::string_view helpPage(unsigned context) {
    for (const HelpPage& p : kPages) {
        if (p.context == context) return p.text;
    }
    return kNoTopic;
}

// Needed because helpPage() returns kNoTopic rather than an empty text, so its result does not
// show whether the context was found. For example, 500 gives true and 502 gives false.
bool hasHelpPage(unsigned context) {
    for (const HelpPage& p : kPages) {
        if (p.context == context) return true;
    }
    return false;
}

}  // namespace resources
