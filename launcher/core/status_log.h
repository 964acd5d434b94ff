// The worker's status texts in the run log: a download's running line changes only in its
// figures, so one log line is written per kind of text. Any thread. No toolkit.
#pragma once

#include <mutex>
#include <string>

class StatusLog {
public:
    // Writes the status text unless it differs from the last only in figures.
    void Status(const std::string& utf8);
    // A failure: its sentence as a status, its technical text on a line of its own.
    void Failure(const std::string& sentence, const std::string& detail);

private:
    std::mutex m_mutex;
    std::string m_lastShape;
};
