// The printer channel behind the first parallel port: the target that VIEWER_PRINTER names, the
// job under way, and the status byte that the BIOS reports for the port.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

enum class PrinterTargetKind : uint8_t {
  kNone,     // no printer: the port is never ready
  kDevice,   // a printer device file such as /dev/usb/lp0
  kCommand,  // a spooler command that takes the job's raw bytes on its standard input
  kFile,     // a plain file that every job is appended to
};

struct PrinterTarget {
  PrinterTargetKind kind = PrinterTargetKind::kNone;
  std::string path;                  // the device or the file
  std::vector<std::string> command;  // the spooler's program and arguments
};

extern PrinterTarget printerTarget;
// How long a job waits for a target that takes no bytes before it sends it nothing more, and how
// long the end of a job waits for the spooler to finish before it leaves it running on its own.
// Neither wait holds the program: every few milliseconds it looks at the keyboard and the signals,
// so that an end asked for ends the program at once and an Esc ends the wait (platform/pc/keyboard.h).
extern int printerStallLimitMs;
extern int spoolerEndWaitMs;

inline constexpr uint8_t kPrinterUnreachable = 0x08;  // busy, I/O error: what a missing port reports
inline constexpr int kDefaultStallLimitMs = 10000;
inline constexpr int kDefaultSpoolerEndWaitMs = 2000;

// How the last job ended: failed when the target stopped taking bytes or failed a write, when it
// could not be reached, or when the spooler ended with a failure status (or by a signal); detail is
// then the first line that the spooler wrote on its standard error, if it wrote one. A job whose
// spooler was still running at the end of the wait counts as good, and so does a job of no bytes
// and one that the reader cancelled with Esc while the target took nothing.
struct PrinterJobResult {
  bool failed = false;
  std::string detail;
};
PrinterJobResult LastPrinterJob();

// Takes a setting of VIEWER_PRINTER: "device:PATH" or a path under /dev, "command:PROGRAM ARGS"
// (split at blanks, run without a shell), "file:PATH", or empty for no printer. Ends a job under
// way first. Returns false, changing nothing, for a setting that means nothing.
bool ConfigurePrinter(std::string_view setting);
// The BIOS's status byte for a parallel port's raw status register: bits 7 to 3 with the
// acknowledge and error lines inverted. A USB printer has no busy line and is never busy.
uint8_t PortStatusByte(uint8_t raw, bool usb);
void InitPrinter();  // ends a job under way; no printer, the default limits

}  // namespace dos
