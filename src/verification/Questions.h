#pragma once

#include <QString>
#include <vector>

class QWidget;

// Yes/No questions, behind an interface so tests can answer them.
class Questions
{
public:
    virtual ~Questions() = default;
    // True only for Yes; No is the default answer.
    virtual bool yesNo(QWidget* parent, const QString& question) = 0;
};

class QtQuestions : public Questions
{
public:
    explicit QtQuestions(QString title);
    bool yesNo(QWidget* parent, const QString& question) override;

private:
    QString m_title;
};

// Keeps every question asked and gives the answer set beforehand.
class RecordingQuestions : public Questions
{
public:
    bool yesNo(QWidget* parent, const QString& question) override;

    bool answer = false;
    std::vector<QString> asked;
};
