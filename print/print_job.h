#pragma once
// The steps of a print job that the F10 trap and the page ends use.

// The F10 handler while printing: ends the unfinished page with a form feed and a line end
// and abandons the job; printSelectedLetter() then gives the screen back to the list.
void stopPrinting();

// Pads the current page to its foot, prints its page number and a form feed, and starts the
// count for the next page.
void endPage();
