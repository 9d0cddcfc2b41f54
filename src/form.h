// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRegularExpressionMatch>
#include <QString>

#include <optional>

class CommentBox;
class LongLineEdit;
class QComboBox;
class QLabel;
class QWidget;

// The registration form: a fixed layout of fields and choices; "Submit"
// checks the e-mail address and writes the record to standard output.
//
// The text fields, the comment box and the country drop-down are read from
// their widgets, which hold what the user typed or chose. `gender`, `lang1`
// and `lang2` are integers that the radio and check buttons write through
// their signals whenever the user changes them; the program never writes
// them otherwise, so each button shows as chosen exactly while its integer
// holds its value.
class RegistrationForm {
public:
    explicit RegistrationForm(QWidget* root);

    void create_widgets();
    void submit();
    std::optional<QString> validate_data(const QString& email) const;
    // The fitting beginning of the text, or no value for a bad address.
    static std::optional<QRegularExpressionMatch> is_valid_email(const QString& email);

    // The comment exactly as typed, line breaks included.
    QString comment_text() const;

    QWidget* root;
    // The one-line fields hold texts of any length that a paste brings: they
    // lay out only what they show.
    LongLineEdit* name = nullptr;
    LongLineEdit* email = nullptr;
    LongLineEdit* mobile = nullptr;
    CommentBox* comment = nullptr;
    int gender = 0; // 1 "Male", 2 "Female", 0 while neither has been chosen
    QComboBox* country = nullptr;
    int lang1 = 0; // 1 while "English" is selected
    int lang2 = 0; // 1 while "German" is selected
    QLabel* error_label = nullptr;
};
