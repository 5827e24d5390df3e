// The interactive answers: the module's boxes and its options as GTK
// dialogs of GIMP's look.
#include <libgimp/gimp.h>
#include <libgimp/gimpui.h>

#include <deque>
#include <string_view>

#include "contract/module_settings.h"
#include "contract/quality_choices.h"
#include "contract/screen_modes.h"
#include "host/gimp/gimp_answers.h"

namespace ham4q::gimp {

namespace {

GtkMessageType MessageTypeOf(ModuleBox::Icon icon) {
    switch (icon) {
        case ModuleBox::Icon::Stop: return GTK_MESSAGE_ERROR;
        case ModuleBox::Icon::Question: return GTK_MESSAGE_QUESTION;
        case ModuleBox::Icon::Warning: return GTK_MESSAGE_WARNING;
        case ModuleBox::Icon::Information: return GTK_MESSAGE_INFO;
        default: return GTK_MESSAGE_OTHER;
    }
}

// The module's "&Interlace" as GTK writes it, "_Interlace" ("&&" is a
// plain '&', and a '_' of the text stays one).
std::string Mnemonic(const std::string& text) {
    std::string label;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&') {
            label += '&';
            ++i;
        } else if (text[i] == '&') {
            label += '_';
        } else if (text[i] == '_') {
            label += "__";
        } else {
            label += text[i];
        }
    }
    return label;
}

// The widget that shows an option, with its value; returned to be read
// back when the dialog is left.
GtkWidget* OptionWidget(const OptionState& state, GtkWidget* column) {
    if (state.items.empty()) {
        GtkWidget* check = gtk_check_button_new_with_mnemonic(Mnemonic(state.label).c_str());
        gtk_widget_set_tooltip_text(check, TooltipOf(*state.option));
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), state.value != 0);
        gtk_box_pack_start(GTK_BOX(column), check, FALSE, FALSE, 0);
        return check;
    }
    GtkWidget* row = gtk_hbox_new(FALSE, 6);
    GtkWidget* label = gtk_label_new_with_mnemonic(Mnemonic(state.label).c_str());
    GtkWidget* list = gtk_combo_box_text_new();
    for (const auto& item : state.items) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(list), item.c_str());
    gtk_combo_box_set_active(GTK_COMBO_BOX(list), state.value);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), list);
    gtk_widget_set_tooltip_text(row, TooltipOf(*state.option));
    gtk_box_pack_start(GTK_BOX(row), label, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(row), list, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), row, FALSE, FALSE, 0);
    return list;
}

int ValueOf(const OptionState& state, GtkWidget* widget) {
    if (state.items.empty()) return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)) ? 1 : 0;
    const int selected = gtk_combo_box_get_active(GTK_COMBO_BOX(widget));
    return selected < 0 ? state.value : selected;
}

void SetValue(const OptionState& state, GtkWidget* widget, int value) {
    if (state.items.empty())
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), value != 0);
    else
        gtk_combo_box_set_active(GTK_COMBO_BOX(widget), value);
}

// What is greyed out when an option cannot be changed: a check box, or a
// list with its label.
GtkWidget* ShownAs(const OptionState& state, GtkWidget* widget) {
    return state.items.empty() ? widget : gtk_widget_get_parent(widget);
}

// An option that another decides, following it: while the deciding one has
// its value, this one shows the value it must have and cannot be changed;
// after, it gets back the value it had.
struct Follower {
    const OptionState* deciding;
    GtkWidget* decidingWidget;
    const OptionState* state;
    GtkWidget* widget;
    int before;
};

void Follow(GtkWidget*, gpointer data) {
    auto& follower = *static_cast<Follower*>(data);
    const DecidedBy& decided = *follower.state->option->decidedBy;
    const bool decides = ValueOf(*follower.deciding, follower.decidingWidget) == decided.when;
    GtkWidget* shown = ShownAs(*follower.state, follower.widget);
    const bool wasDecided = !gtk_widget_get_sensitive(shown);
    if (decides && !wasDecided) {
        follower.before = ValueOf(*follower.state, follower.widget);
        SetValue(*follower.state, follower.widget, decided.value);
    } else if (!decides && wasDecided) {
        SetValue(*follower.state, follower.widget, follower.before);
    }
    gtk_widget_set_sensitive(shown, !decides);
}

// Each option that another decides follows it from now on.
void FollowDecidingOptions(const std::vector<OptionState>& options, const std::vector<GtkWidget*>& widgets,
                           std::deque<Follower>& followers) {
    for (std::size_t i = 0; i < options.size(); ++i) {
        const DecidedBy* decided = options[i].option->decidedBy;
        if (!decided) continue;
        for (std::size_t j = 0; j < options.size(); ++j) {
            if (std::string_view(options[j].option->parameter) != decided->parameter) continue;
            Follower& follower =
                followers.emplace_back(Follower{&options[j], widgets[j], &options[i], widgets[i], options[i].value});
            g_signal_connect(widgets[j], options[j].items.empty() ? "toggled" : "changed", G_CALLBACK(Follow),
                             &follower);
            Follow(widgets[j], &follower);
        }
    }
}

// The Screen list's followers: while a screen is chosen, Interlace is
// ticked as its mode interlaces, and HAM8 for a HAM8 screen, and cannot
// be changed, as ham4q export --mode refuses other choices.
struct ScreenFollowers {
    std::span<const ModuleOption> options;
    GtkWidget* interlace = nullptr;
    GtkWidget* ham8 = nullptr;
};

void FollowScreen(GtkWidget* list, gpointer data) {
    const auto& followers = *static_cast<ScreenFollowers*>(data);
    OptionValues values(followers.options.size(), -1);
    const ModuleOption* screenOption = FindOption(followers.options, QualityChoice(idcScreen).name);
    values[static_cast<std::size_t>(screenOption - followers.options.data())] =
        gtk_combo_box_get_active(GTK_COMBO_BOX(list));
    const ScreenMode* screen = ChosenScreen(followers.options, values);
    if (followers.interlace) {
        if (screen) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(followers.interlace), screen->Interlaced());
        gtk_widget_set_sensitive(followers.interlace, !screen);
    }
    if (followers.ham8) {
        const bool ham8Screen = screen && screen->agaOnly;
        if (ham8Screen) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(followers.ham8), TRUE);
        gtk_widget_set_sensitive(followers.ham8, !ham8Screen);
    }
}

void FollowTheScreen(const std::vector<OptionState>& options, const std::vector<GtkWidget*>& widgets,
                     std::span<const ModuleOption> all, ScreenFollowers& followers) {
    followers.options = all;
    GtkWidget* screen = nullptr;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::string_view parameter = options[i].option->parameter;
        if (parameter == QualityChoice(idcScreen).name) screen = widgets[i];
        if (parameter == "interlace") followers.interlace = widgets[i];
        if (parameter == QualityChoice(idcHam8).name) followers.ham8 = widgets[i];
    }
    if (!screen) return;
    g_signal_connect(screen, "changed", G_CALLBACK(FollowScreen), &followers);
    FollowScreen(screen, &followers);
}

}  // namespace

int InteractiveAnswers::Ask(const ModuleBox& box) {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, MessageTypeOf(box.icon), GTK_BUTTONS_NONE,
                                               "%s", box.text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), box.caption.c_str());
    for (const auto& button : box.buttons)
        gtk_dialog_add_button(GTK_DIALOG(dialog), ("_" + button.label).c_str(), button.id);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), box.defaultAnswer);
    gimp_window_set_transient(GTK_WINDOW(dialog));
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response > 0 ? response : box.closeAnswer;
}

bool InteractiveAnswers::Choose(std::vector<OptionState>& options) {
    ApplyValues(options, procedure_, remembered_);
    GtkWidget* dialog = gimp_export_dialog_new(procedure_.menuLabel, "file-ham", procedure_.name);
    GtkWidget* column = gtk_vbox_new(FALSE, 6);
    gtk_container_set_border_width(GTK_CONTAINER(column), 12);
    gtk_box_pack_start(GTK_BOX(gimp_export_dialog_get_content_area(dialog)), column, TRUE, TRUE, 0);
    std::vector<GtkWidget*> widgets;
    for (const auto& state : options) widgets.push_back(OptionWidget(state, column));
    std::deque<Follower> followers;  // the signals' data, while the dialog is up
    FollowDecidingOptions(options, widgets, followers);
    ScreenFollowers screenFollowers;
    FollowTheScreen(options, widgets, procedure_.options, screenFollowers);
    gtk_widget_show_all(dialog);
    // Return exports: the focus starts on the Export button, not on the
    // first check box, which Return would not leave.
    GtkWidget* exportButton = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_widget_grab_focus(exportButton);
    const bool exported = gimp_dialog_run(GIMP_DIALOG(dialog)) == GTK_RESPONSE_OK;
    for (std::size_t i = 0; i < options.size(); ++i) options[i].value = ValueOf(options[i], widgets[i]);
    gtk_widget_destroy(dialog);
    if (exported) chosen_ = ValuesOf(options, procedure_);
    return exported;
}

}  // namespace ham4q::gimp
