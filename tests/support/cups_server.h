#pragma once
// A print server of the test's own: cupsd with its configuration, spool, cache, state, log
// and temporary folders in one temporary directory, listening on 127.0.0.1 on a free port,
// with queues that write each job to a file. The machine's own print server is never used:
// clients reach this one through CUPS_SERVER (environment()). Stopped and reaped, and its
// directory removed, by the destructor.
//
//   CupsServer cups({{"a4", "A4"}});
//   if (!cups.installed()) GTEST_SKIP() << cups.problem;
//   ASSERT_TRUE(cups.running()) << cups.problem;
//   ... lp with cups.environment() ...
//   ASSERT_TRUE(cups.waitForCompletedJobs("a4", 1));
//   // cups.output("a4") now holds the PDF.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// One queue: a PDF printer whose default sheet is media ("A4", "Letter"), or with raw set a
// queue that passes jobs on unchanged.
struct CupsQueue {
  std::string name;
  std::string media;
  bool raw = false;
};

struct CupsServer {
  explicit CupsServer(const std::vector<CupsQueue>& queues);
  ~CupsServer();
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  // cupsd, the lp tools and poppler's tools are on this machine.
  bool installed() const { return toolsFound; }
  // The server answers.
  bool running() const { return pid > 0 && answering; }
  // Why the server is missing or did not start (with its error log).
  std::string problem;

  // CUPS_SERVER for a client of this server.
  std::vector<std::string> environment() const;
  // The file the queue writes each job to (each job replaces it).
  std::filesystem::path output(const std::string& queue) const;
  // Jobs of the queue that have ended (completed, aborted or cancelled).
  int endedJobs(const std::string& queue) const;
  // Waits until count jobs of the queue have ended and none is pending.
  bool waitForEndedJobs(const std::string& queue, int count, int timeoutMs = 20000) const;
  std::string errorLog() const;
  // The document of every job the server took, as the client sent it, in the order of the jobs.
  std::vector<std::filesystem::path> documents() const;
  // What a failed wait needs: whether cupsd still runs, the queue's state and every job of it
  // with its state (lpstat's own errors included), and the error log.
  std::string report(const std::string& queue) const;

  // Makes one more queue as an administrator does, with lpadmin: NAME writing each job to
  // output(NAME), with the further lpadmin arguments given (-P FILE, -o media-default=..., -m ...).
  // Its error output on failure.
  bool addQueue(const std::string& name, const std::vector<std::string>& lpadminArguments, std::string& why);
  // A PPD file in the server's directory for a PDF printer whose default sheet is media.
  std::filesystem::path ppdFile(const std::string& media);

  // Stops the server; the destructor does it too.
  void stop();

  std::filesystem::path root;
  int port = 0;
  pid_t pid = -1;

 private:
  bool toolsFound = false;
  bool answering = false;
};
