#pragma once
// What every use of libxml2 in this folder goes through: the library is set up once per
// process, with a loader of external entities that refuses every request (so no DTD, entity
// or schema is ever read from a file or the network), and each call runs inside an
// ErrorCapture that keeps libxml2's messages for the caller instead of printing them.
// Internal to platform/xml.

#include <string>

namespace lumexo::xml {

// Sets libxml2 up on first use; thread-safe.
void EnsureLibxmlReady();

// Collects the errors libxml2 reports on this thread while it lives; restores the previous
// handlers when it ends.
class ErrorCapture {
  public:
    ErrorCapture();
    ~ErrorCapture();
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    bool HasError() const { return m_code != 0; }
    int code() const { return m_code; }
    const std::string& message() const { return m_message; }
    int line() const { return m_line; }
    int column() const { return m_column; }

    // Called by the handler; keeps the first error (later ones are usually its echoes).
    void Record(int code, const char* message, int line, int column);

  private:
    int m_code = 0;
    std::string m_message;
    int m_line = 0;
    int m_column = 0;
    void* m_previousStructuredContext = nullptr;
    void (*m_previousStructuredHandler)() = nullptr;
    void* m_previousGenericContext = nullptr;
    void (*m_previousGenericHandler)() = nullptr;
};

}  // namespace lumexo::xml
