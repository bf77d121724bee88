// The CUPS print spooler: destinations from libcups (the server's queues and
// the user's lpoptions), jobs handed over with the streaming job calls so
// the PDF goes from memory to the server without a temporary file.
#include "platform/cups/cups_api.h"

#include "platform/print_spooler.h"

namespace kavrel::platform {

namespace {

// "Office/duplex" is the instance "duplex" of the queue "Office".
std::pair<std::string, std::string> QueueAndInstance(const std::string& name) {
  const size_t slash = name.find('/');
  if (slash == std::string::npos) return {name, ""};
  return {name.substr(0, slash), name.substr(slash + 1)};
}

class CupsSpooler final : public PrintSpooler {
 public:
  std::optional<SpoolerDestination> FindDestination(const std::string& name) override {
    const auto [queue, instance] = QueueAndInstance(name);
    // Without a name libcups answers with the default: the user's lpoptions
    // default, else the server's.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.empty() ? nullptr : queue.c_str(),
                                         instance.empty() ? nullptr : instance.c_str());
    if (!dest) return std::nullopt;
    SpoolerDestination found;
    found.name = dest->name;
    if (dest->instance) found.name += std::string("/") + dest->instance;
    // The user's chosen media first, then the one the printer reports as
    // its default.
    if (const char* media = cupsGetOption("media", dest->num_options, dest->options)) {
      found.media = media;
    } else if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
      cups_size_t size{};
      if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size)) found.media = size.media;
      cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, dest);
    return found;
  }

  int32_t SubmitPdf(const std::string& destination, const std::string& title, const SpoolerOptions& options,
                    const unsigned char* data, size_t size, std::string& error) override {
    const std::string queue = QueueAndInstance(destination).first;
    cups_option_t* cupsOptions = nullptr;
    int count = 0;
    for (const auto& [name, value] : options) count = cupsAddOption(name.c_str(), value.c_str(), count, &cupsOptions);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), count, cupsOptions);
    cupsFreeOptions(count, cupsOptions);
    if (job <= 0) {
      error = cupsLastErrorString();
      return 0;
    }
    const bool started = cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, title.c_str(), CUPS_FORMAT_PDF,
                                           1) == HTTP_STATUS_CONTINUE;
    bool sent = started;
    // Written in pieces of a megabyte: the length of one write is an int on
    // the wire side.
    for (size_t at = 0; sent && at < size;) {
      const size_t piece = size - at < (size_t{1} << 20) ? size - at : size_t{1} << 20;
      sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(data + at), piece) ==
             HTTP_STATUS_CONTINUE;
      at += piece;
    }
    // The request is finished whatever happened, so the connection is ready
    // for the next one; its answer says whether the server took the job.
    if (started && cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str()) > IPP_STATUS_OK_CONFLICTING) sent = false;
    if (!sent) {
      error = cupsLastErrorString();
      if (error.empty()) error = "the document could not be sent";
      cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
      return 0;
    }
    return job;
  }
};

}  // namespace

PrintSpooler* SystemPrintSpooler() {
  // A machine without libcups prints as a build without CUPS does.
  if (!cups_api::Load()) return nullptr;
  static CupsSpooler spooler;
  return &spooler;
}

}  // namespace kavrel::platform
