#pragma once
// One print job on a queue of the print server, through libcups: the queue checked and the job
// created before the program prints its first line, the document (a PDF) sent when it ends.
// The server is libcups's choice (CUPS_SERVER, client.conf).
#include <cups/cups.h>

#include <string>

#include "print/helper/pdf_pages.h"

struct QueueJob {
  http_t* http = nullptr;
  cups_dest_t* dest = nullptr;
  cups_dinfo_t* info = nullptr;
  int id = 0;
  bool silent = false;  // a request of the job got no answer within the patience
  std::string queue;  // as the destination names itself
  PaperSize paper;    // what the queue prints on: its media-default, its PPD's default page size,
                      // its first media-supported, else this machine's paper

  ~QueueJob();
};

// From now on every wait for the server ends at once (SIGTERM: the program stopped the print),
// so that the job can be cancelled and the helper end.
void stopWaitingOnSignal();
bool stopRequested();

// Reaches the server and the queue ("default": the server's default destination), refuses a
// queue that is stopped or not accepting jobs, and creates the job named `title`. False with
// the reason, in the words a user at the printer can act on.
bool createJob(QueueJob& job, const std::string& queue, const std::string& title, std::string& why, int copies = 1);

// The server's queues, its default one first, one name a line; false with the reason when the
// server cannot be reached or does not answer.
bool listQueues(std::string& names, std::string& why);

// Sends the PDF as the job's one document and closes the job. False with the server's reason.
bool sendDocument(QueueJob& job, const std::string& title, const std::string& pdf, std::string& why);

// Cancels a job whose document never came.
void cancelJob(QueueJob& job);
