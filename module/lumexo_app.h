#pragma once
// The application object of Lumexo.dll: started when the module is loaded into a process and
// stopped when it is unloaded (the module's entry point calls InitInstance and ExitInstance).
// Starting initialises the COM module with its object map (the band object and its
// registration script) and the type library id, records the module's path and folder, and
// offers the browser's HTML dialog to the module; stopping terminates the COM module.

namespace lumexo {

class CLumexoApp {
  public:
    [[nodiscard]] bool InitInstance();
    int ExitInstance();
    bool IsRunning() const { return m_running; }

  private:
    bool m_running = false;
};

// The one instance.
CLumexoApp& TheApp();

}  // namespace lumexo
