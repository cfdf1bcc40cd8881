/*
 * Builds and runs the settings card from one table of rows. Each row carries its name, its caption
 * and the functions that read and change its setting; layoutFor measures the table, build lays the
 * rows out from the top, and the press handlers look their row up again by index. Captions, tints
 * and percentages are read back from the settings after a press and on refresh, so the card keeps
 * no copy of them. open builds the card on first use and remembers the screen it came from, and
 * close returns there.
 */
#include "game/scenes/settings_menu.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/i18n.h"
#include "engine/ui.h"
#include "game/core/profile_store.h"
#include "game/core/settings.h"
#include "game/menus/theme_color_control.h"
#include "game/reports/analytics_sink.h"
#include "game/reports/online_scores.h"
#include "game/scenes/comfort.h"
#include "game/scenes/ui_kit.h"

namespace settings_menu {

namespace {

using namespace kit;

std::string percent(float v) {
    // Rounded, not cut off, so a level stored a hair under 0.7 still reads 70%.
    return std::to_string(static_cast<int>(std::lround(v * 100.0f))) + "%";
}
// A row's own value wins over ON and OFF, and a row without an on function would read OFF. The
// table holds untranslated captions; translating on each call lets a language change show at the
// next refresh.
std::string switchCaption(const Row& r) {
    using engine::i18n::tr;
    if (r.value) return tr(r.caption) + ": " + r.value();
    return tr(r.caption) + ": " + (r.on && r.on() ? tr(N_("ON")) : tr(N_("OFF")));
}
void setText(const std::string& labelName, const std::string& text) {
    // Inactive objects are searched too, because open refreshes the card while it is still hidden.
    // A label that does not exist is passed over.
    if (engine::GameObject* o = engine::Engine::current().findIncludingInactive(labelName))
        if (auto* l = o->getComponent<engine::Label>()) l->text = text;
}

// An OFF row is greyed, so a glance down the list tells what is on.
constexpr glm::vec4 kOffTint{0.60f, 0.62f, 0.68f, 1};
glm::vec4 switchTint(const Row& r) {
    // A row that says ON or OFF is tinted by it, even where it shows more than that (ONLINE).
    const bool off = r.on ? !r.on() : !r.value;
    return off ? kOffTint : ThemeColorControl::applied()[3];
}
// Finds the button by the row's name and its label by "lbl" plus that name, so names must be
// unique across the table.
void showSwitch(const Row& r) {
    setText("lbl" + r.name, switchCaption(r));
    if (engine::GameObject* o = engine::Engine::current().findIncludingInactive(r.name))
        if (auto* s = o->getComponent<engine::Sprite>()) s->color = switchTint(r);
}

bool lightOn() {
    return game::profile().getInt(model::ProfileKey::DayOrNight) != 0;
}

// The address is set where text is typed (a script's pref, the store): the row shows it, and a
// press says whether finished games go there.
std::string onlineValue() {
    std::string address = online::serverAddress();
    using engine::i18n::tr;
    if (address.empty()) return tr(N_("OFF"));
    // 1 means scores are sent and 2 that they are not; any other number counts as not yet
    // answered.
    const int consent = game::profile().getInt(model::ProfileKey::LeaderboardConsent);
    const std::string sent = ", " + (consent == 1   ? tr(N_("SENT"))
                                     : consent == 2 ? tr(N_("NOT SENT"))
                                                    : tr(N_("ASKS")));
    // A label does not wrap: the whole caption fits in about 29 letters.
    const size_t room = std::max<size_t>(21, sent.size() + 6) - sent.size();
    // ", SENT" takes 6 of the 21 letters, leaving 15: a 20-letter address becomes its first 12 and
    // three dots. A long translation still leaves room for at least 6, so room - 3 cannot wrap
    // below zero.
    if (address.size() > room) address = address.substr(0, room - 3) + "...";
    return address + sent;
}

void addSoundRows(std::vector<Row>& r) {
    // No setter is given, because the press goes to the action set below, which does the switching
    // itself.
    Row sound = switchRow(
        "btnSettings_Sound", N_("SOUND"), [] { return !game::profile().soundMuted(); }, nullptr);
    sound.action = &MainButtons::toggleSound;
    sound.setUp = [](engine::GameObject& button, MainButtons& code) {
        engine::GameObject& icon = uiObject("soundIcon", &button, {-300, 0});
        const bool muted = game::profile().soundMuted();
        sprite(icon, muted ? "Sound-Icon_Off" : "Sound-Icon", 72, 72, 27).color = kInk;
        // Larger text grows up to the icon, not over it.
        for (engine::GameObject* c : button.children())
            if (auto* caption = c->getComponent<engine::Label>()) caption->width = 520;
        // This is the button's own MainButtons, passed in by buildSwitch once the button exists.
        code.soundIcon = icon.handle();
    };
    r.push_back(std::move(sound));
    // The bare name gets its prefixes later: "Volume" yields "lblVolume", "btnVolumeDown" and
    // "btnVolumeUp".
    r.push_back(
        stepperRow("Volume", N_("VOLUME"), settings::soundVolume, settings::setSoundVolume));
    r.push_back(
        stepperRow("Effects", N_("EFFECTS"), settings::effectsVolume, settings::setEffectsVolume));
    r.push_back(stepperRow("Music", N_("MUSIC"), settings::musicVolume, settings::setMusicVolume));
}

// How the board and the window look and answer.
void addViewRows(std::vector<Row>& r) {
    Row light = switchRow("btnLight", N_("LIGHT"), lightOn, nullptr);
    light.action = &MainButtons::toggleLight;
    r.push_back(std::move(light));
    r.push_back(switchRow("btnFullScreen", N_("FULL SCREEN"), settings::fullScreen,
                          settings::setFullScreen));
    r.push_back(switchRow("btnVsync", N_("VSYNC"), settings::vsync, settings::setVsync));
    r.push_back(switchRow("btnLandingPreview", N_("LANDING PREVIEW"), settings::landingPreview,
                          settings::setLandingPreview));
    r.push_back(switchRow("btnFitMap", N_("FIT MAP"), settings::fitMap, settings::setFitMap));
    // The setting is stored first, since applyComfort is handed no value and must find the new one
    // there.
    r.push_back(switchRow("btnColourHelp", N_("COLOUR HELP"), settings::colourHelp, [](bool on) {
        settings::setColourHelp(on);
        applyComfort();
    }));
    r.push_back(switchRow("btnReducedMotion", N_("REDUCED MOTION"), settings::reducedMotion,
                          settings::setReducedMotion));
    // Offered only where a buzz can be felt.
    if (engine::canVibrate())
        r.push_back(
            switchRow("btnHaptics", N_("VIBRATION"), settings::haptics, settings::setHaptics));
    r.push_back(switchRow("btnLeftHanded", N_("LEFT-HANDED"), settings::leftHanded, [](bool on) {
        settings::setLeftHanded(on);
        applyComfort();
    }));
}

void addReadingRows(std::vector<Row>& r) {
    Row text = switchRow("btnTextSize", N_("TEXT SIZE"), nullptr, nullptr);
    // With no on function, the row shows this value alone and each press moves on to the next
    // size.
    text.value = [] { return std::to_string(settings::textSize()) + "%"; };
    text.action = [](MainButtons&) {
        settings::setTextSize(settings::nextTextSize(settings::textSize()));
        applyComfort();
    };
    r.push_back(std::move(text));
    Row language = switchRow("btnLanguage", N_("LANGUAGE"), nullptr, nullptr);
    language.value = [] { return settings::languageName(settings::chosenLanguage()); };
    language.action = [](MainButtons&) {
        settings::setChosenLanguage(settings::nextLanguage(settings::chosenLanguage()));
        // A press redraws just its own row, but a new language changes the text of the others as
        // well.
        refresh();
    };
    r.push_back(std::move(language));
}

// What leaves the machine, and the ways to reach us.
void addOutsideRows(std::vector<Row>& r) {
    // The store keeps the refusal while the row shows the consent, so both reading and writing are
    // inverted.
    r.push_back(switchRow(
        "btnAnalytics", N_("USAGE DATA"), [] { return !analytics::optedOut(); },
        [](bool on) { analytics::setOptedOut(!on); }));
    Row server = switchRow("btnOnline", N_("ONLINE"), nullptr, nullptr);
    server.value = onlineValue;
    // An unanswered consent counts as on here, so an ASKS row keeps the theme's colour; a missing
    // address or a refusal greys it.
    server.on = [] {
        return !online::serverAddress().empty() &&
               game::profile().getInt(model::ProfileKey::LeaderboardConsent) != 2;
    };
    server.action = [](MainButtons&) {
        if (online::serverAddress().empty()) return;
        const int consent = game::profile().getInt(model::ProfileKey::LeaderboardConsent);
        // Sent becomes not sent; both a refusal and an unanswered consent become sent.
        game::setProfile(model::ProfileKey::LeaderboardConsent, consent == 1 ? 2 : 1);
        // The new answer is flushed before any waiting scores are looked at.
        game::flushStore();
        online::sendWaiting();
    };
    r.push_back(std::move(server));

    r.push_back(
        linkRow("btnSettings_Contact", N_("CONTACT"), [](MainButtons& b) { b.SendEmail(); }));
    r.push_back(linkRow("btnSettings_RateUs", N_("RATE US"), &MainButtons::openRateUs));
    r.push_back(linkRow("btnSettings_Halvane", N_("WEB SITE"), &MainButtons::openMakerSite));
    r.push_back(linkRow("btnSettings_FBLikeUS", N_("LIKE US"), &MainButtons::openSocialPage));
    r.push_back(
        linkRow("btnSettings_TwitterFollow", N_("FOLLOW US"), &MainButtons::openFollowPage));
    r.push_back(linkRow("btnLeaderboard", N_("BEST SCORES"), &MainButtons::leaderboard));
}

// The order of these calls is the order on the card. Links must stay last: their grid hangs from
// the first link and does not move the running edge, so a switch or stepper added after them would
// be drawn over it.
std::vector<Row> makeRows() {
    std::vector<Row> r;
    addSoundRows(r);
    addViewRows(r);
    addReadingRows(r);
    addOutsideRows(r);
    return r;
}

engine::Handle g_return;  // the screen the settings go back to

// Full size of a row, a volume's row and a link; the card shrinks them together when the table
// grows past what a portrait screen holds. A volume's small buttons need less height than a
// switch's caption, which keeps the switches readable as rows are added.
constexpr float kRowHeight = 118, kStepperHeight = 92, kLinkHeight = 112, kMaxCard = 1780;

void stepLevel(const Row& row, float by) {
    // Whole tenths, so that ten presses always reach 0 or 100 %.
    row.setLevel(std::clamp(std::round((row.level() + by) * 10.0f) / 10.0f, 0.0f, 1.0f));
    // Shows what the getter returns, not the number just computed, so the label matches what was
    // really stored.
    setText("lbl" + row.name, percent(row.level()));
}

// The card's measures once the table is known: rows shrink together to fit a portrait screen.
struct Layout {
    // rowH, stepH and linkH are distances from one line to the next; the buttons are drawn
    // smaller, which leaves the gaps.
    float scale, rowH, stepH, linkH, rowGap, card, font;
};

Layout layoutFor(const std::vector<Row>& table) {
    const auto count = [&](Row::Kind k) {
        return std::count_if(table.begin(), table.end(), [k](const Row& r) { return r.kind == k; });
    };
    const auto links = count(Row::Kind::Link), steppers = count(Row::Kind::Stepper);
    const auto lines = static_cast<long>(table.size()) - links - steppers;
    // Links stand two to a line, and an odd one takes a line of its own: 5 links need 3 lines.
    const long linkLines = (links + 1) / 2;
    const float fixed = 215 + 40 + 190;  // title (room for it at 150 %), gap, back button
    const float natural = float(lines) * kRowHeight + float(steppers) * kStepperHeight +
                          float(linkLines) * kLinkHeight;
    Layout l{};
    // Without the vibration row there are 13 switches, 3 steppers and 6 links: 1534 + 276 + 336 =
    // 2146 units for the 1335 that are free, so the scale is about 0.62. The inner max keeps an
    // empty table from dividing by zero.
    l.scale = std::min(1.0f, (kMaxCard - fixed) / std::max(natural, 1.0f));
    l.rowH = kRowHeight * l.scale;
    l.stepH = kStepperHeight * l.scale;
    l.linkH = kLinkHeight * l.scale;
    // The gap between rows shrinks with them, so that a caption keeps its room on its button.
    l.rowGap = 14 * l.scale;
    // When the rows had to shrink this comes to kMaxCard exactly; a shorter table gives a shorter
    // card.
    l.card = fixed + natural * l.scale;
    // Text stops shrinking at 40 so that it stays readable, even when the rows go on getting
    // smaller.
    l.font = 50 * std::max(l.scale, 0.8f);
    return l;
}

void buildSwitch(engine::GameObject& d, size_t i, float y, const Layout& l) {
    const Row& row = rows()[i];
    // A few buttons move 211 down as they start: built that much higher.
    const float lift = MainButtons::lowersItself(row.name) ? 211 : 0;
    engine::GameObject& b = menuButton(row.name, &d, {0, y + lift}, {760, l.rowH - l.rowGap},
                                       switchTint(row), switchCaption(row), l.font, 25);
    auto& code = b.addComponent<MainButtons>();
    // Only the index is captured; rows() never changes once built, so it keeps pointing at the
    // same row. An action takes precedence over the plain setter.
    code.action = [i](MainButtons& self) {
        const Row& r = rows()[i];
        if (r.action)
            r.action(self);
        else if (r.setOn)
            r.setOn(!r.on());
        // Drawn after the change and from the getters, so the button shows the state that
        // resulted.
        showSwitch(r);
    };
    // Comes last, since it may add to the finished button or alter its label.
    if (row.setUp) row.setUp(b, code);
}

void buildStepper(engine::GameObject& d, size_t i, float y, const Layout& l) {
    const Row& row = rows()[i];
    // Within the switches' 760 units, so nothing reaches the card's edge.
    engine::GameObject& cap = uiObject("lblCaption" + row.name, &d, {-210, y});
    label(cap, row.caption, l.font, true, 22).width = 340;
    // This label carries the plain "lbl" name that stepLevel and refresh write to; the caption has
    // its own prefix, so they leave it alone.
    engine::GameObject& value = uiObject("lbl" + row.name, &d, {180, y});
    label(value, percent(row.level()), l.font, true, 22).width = 150;
    // From left to right the parts span -380 to -40, -15 to 95, 105 to 255 and 270 to 380, so
    // widening one means moving its neighbours.
    const glm::vec2 size{110, l.stepH - l.rowGap};
    bind(menuButton("btn" + row.name + "Down", &d, {40, y}, size, {1, 1, 1, 0.85f}, "-",
                    64 * l.scale, 25),
         [i](MainButtons&) { stepLevel(rows()[i], -0.1f); });
    bind(menuButton("btn" + row.name + "Up", &d, {325, y}, size, {1, 1, 1, 0.85f}, "+",
                    64 * l.scale, 25),
         [i](MainButtons&) { stepLevel(rows()[i], 0.1f); });
}

void buildLink(engine::GameObject& d, const Row& row, glm::vec2 at, const Layout& l) {
    const float lift = MainButtons::lowersItself(row.name) ? 211 : 0;
    // Two columns 370 wide centred at -192 and 192 leave 14 units between them and stay inside the
    // switches' 760.
    engine::GameObject& b = menuButton(row.name, &d, {at.x, at.y + lift}, {370, l.linkH - 18},
                                       {1, 1, 1, 0.85f}, row.caption, l.font * 0.8f, 25);
    auto& code = bind(b, row.action);
    if (row.setUp) row.setUp(b, code);
}

engine::GameObject& build(engine::GameObject& root) {
    const auto& table = rows();
    const Layout l = layoutFor(table);
    engine::GameObject& d = dialog("SETTINGS", &root, l.card, N_("Settings"));
    // The card's centre lies 60 above the root's, so a card of 1780 has its top at 950 and its
    // first row starts at 735, under the title.
    float edge = 60 + l.card / 2 - 215;  // the top of the next row
    int linkIndex = 0;
    float linkTop = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        switch (table[i].kind) {
            case Row::Kind::Switch:
                // edge is a row's top while the builders take its centre, hence half a height here
                // and the full height afterwards.
                buildSwitch(d, i, edge - l.rowH / 2, l);
                edge -= l.rowH;
                break;
            case Row::Kind::Stepper:
                buildStepper(d, i, edge - l.stepH / 2, l);
                edge -= l.stepH;
                break;
            case Row::Kind::Link: {
                // Fixed at the first link, 20 units below the last row; each later link is placed
                // from it.
                if (linkIndex == 0) linkTop = edge - 20 - l.linkH / 2;
                const float x = linkIndex % 2 == 0 ? -192 : 192;
                // Even links go left and odd ones right, with a new line after each pair: the
                // third, index 2, is on the left one line down.
                buildLink(d, table[i], {x, linkTop - float(linkIndex / 2) * l.linkH}, l);
                ++linkIndex;
                break;
            }
        }
    }
    bind(menuButton("btnSettingsBack", &d, {0, 60 - l.card / 2 + 110}, {600, 120}, {1, 1, 1, 0.85f},
                    N_("BACK"), 56, 25),
         [](MainButtons&) { close(); });
    return d;
}

}  // namespace

// Either function may be null: on when the row shows a value instead, setOn when an action is
// assigned afterwards.
Row switchRow(std::string name, std::string caption, std::function<bool()> on,
              std::function<void(bool)> setOn) {
    Row r;
    r.kind = Row::Kind::Switch;
    r.name = std::move(name);
    r.caption = std::move(caption);
    r.on = std::move(on);
    r.setOn = std::move(setOn);
    return r;
}
// level must give a fraction from 0 to 1, the range stepLevel clamps to and percent shows.
Row stepperRow(std::string name, std::string caption, std::function<float()> level,
               std::function<void(float)> setLevel) {
    Row r;
    r.kind = Row::Kind::Stepper;
    r.name = std::move(name);
    r.caption = std::move(caption);
    r.level = std::move(level);
    r.setLevel = std::move(setLevel);
    return r;
}
Row linkRow(std::string name, std::string caption, MainButtons::Action action) {
    Row r;
    r.kind = Row::Kind::Link;
    r.name = std::move(name);
    r.caption = std::move(caption);
    r.action = std::move(action);
    return r;
}

const std::vector<Row>& rows() {
    // Made at the first call and kept for the whole run, so whether the vibration row exists is
    // settled then, and the indices held by the buttons stay valid.
    static const std::vector<Row> table = makeRows();
    return table;
}

void refresh() {
    // Links are left out, as they show no setting.
    for (const Row& r : rows()) {
        if (r.kind == Row::Kind::Switch) showSwitch(r);
        if (r.kind == Row::Kind::Stepper) setText("lbl" + r.name, percent(r.level()));
    }
}

void open(engine::GameObject* from) {
    engine::GameObject* s = buildOnce("SETTINGS", build);
    // If the card cannot be had, this returns before the calling screen is hidden, so the player
    // is not left with nothing.
    if (!s) return;
    // Settings may have changed elsewhere since the last visit, so the rows are brought up to date
    // before they show.
    refresh();
    // Without a calling screen the old handle is cleared, so close cannot bring back the one from
    // an earlier visit.
    g_return = from ? from->handle() : engine::Handle{};
    if (from) from->setActive(false);
    s->setActive(true);
}

void close() {
    if (engine::GameObject* s = engine::Engine::current().findIncludingInactive("SETTINGS"))
        s->setActive(false);
    if (engine::GameObject* back = g_return.get()) back->setActive(true);
    // Cleared so that a second close does not wake that screen again.
    g_return = {};
}

}  // namespace settings_menu
