#!/bin/sh
# letters.sh PACKAGE_DIR - fill the standard library of a demo package with sample letters:
# the index STANDARD.LET (62-byte records), record 1 of misclet.dat (letter count, last
# number, spare byte) and one letter file STND<n>.LET of 73-byte lines per letter. A library
# that already holds letters is left alone; the personal library's counters are kept.
set -eu
pkg=${1:-demo}
exec python3 - "$pkg" <<'PYTHON'
import os, re, struct, sys

pkg = sys.argv[1]

# The program drive is the second byte of init.dat; drive X is the directory X (or x).
drive = "A"
try:
    with open(os.path.join(pkg, "init.dat"), "rb") as f:
        record = f.read(30)
        if len(record) >= 2 and chr(record[1]).isalpha():
            drive = chr(record[1]).upper()
except FileNotFoundError:
    pass
base = os.path.join(pkg, drive)
if not os.path.isdir(base) and os.path.isdir(os.path.join(pkg, drive.lower())):
    base = os.path.join(pkg, drive.lower())
os.makedirs(base, exist_ok=True)

def find(name):
    """The file of that name in the drive, matched without regard to case."""
    for entry in os.listdir(base):
        if entry.upper() == name.upper():
            return os.path.join(base, entry)
    return None

counters_path = find("misclet.dat") or os.path.join(base, "misclet.dat")
counters = b""
if os.path.exists(counters_path):
    with open(counters_path, "rb") as f:
        counters = f.read()
count = struct.unpack("<h", (counters[:2] + b"\0\0")[:2])[0]
index_path = find("STANDARD.LET")
letters_there = any(e.upper().startswith("STND") and e.upper().endswith(".LET")
                    for e in os.listdir(base))
if count > 0 or letters_there or (index_path and os.path.getsize(index_path) > 0):
    sys.exit(0)  # the library holds letters already

PARAGRAPH = b"\r"     # mark column: the line ends a paragraph
TOP_OF_PAGE = b"-"    # mark column: a rule line that starts a new page

def line(text=b"", mark=b"\r"):
    """One line; outside a refilled paragraph every line ends a paragraph of its own, so
    reformatting keeps headings, addresses, table rows and the blank lines between paragraphs."""
    if isinstance(text, str):
        text = text.encode("ascii")
    assert len(text) <= 72, text
    return text.ljust(72, b" ") + mark

def paragraph(text):
    """A paragraph filled to 72 columns, its last line marked, then a blank line."""
    # A field with blanks inside ({{Invoice Date}}) stays in one piece on one line.
    words, lines, current = re.findall(r"(?:[^\s{]|\{(?!\{)|\{\{[^}]*\}\})+", text), [], ""
    for w in words:
        if current and len(current) + 1 + len(w) > 72:
            lines.append(line(current, b" "))
            current = w
        else:
            current = (current + " " + w) if current else w
    lines.append(line(current, PARAGRAPH))
    return lines + [line()]

def letter(*parts):
    """Parts are paragraphs (str), single lines (bytes) or lists of ready lines."""
    lines = []
    for p in parts:
        if isinstance(p, str):
            lines += paragraph(p)
        elif isinstance(p, bytes):
            lines.append(line(p))
        else:
            lines += p
    while len(lines) > 1 and lines[-1] == line():
        lines.pop()
    assert len(lines) <= 150, len(lines)
    return lines

def heading(text):
    return [line(text, PARAGRAPH), line()]

rule = [line(b"\xc4" * 72, TOP_OF_PAGE)]
# The forms' fields: {{NAME}} is filled in from an address list or typed at F5 on the list;
# {{NAME|TEXT}} gives TEXT when the value is empty, a line of empty fields is left out, and
# {{DATE}} is today's date. addresses.csv holds the columns of the customer letters.
address = [line("{{DATE}}"), line(), line("{{Name}}"), line("{{Street}}"), line("{{Street 2}}"),
           line("{{Town}} {{Postcode}}"), line()]
salutation = [line("{{Salutation|Dear Sir or Madam}},"), line()]
def closing(signer="Margaret Hill", role="Office Manager"):
    return [line("Sincerely,"), line(), line(), line(signer), line(role)]

letters = []

letters.append(("PAYMENT REMINDER", letter(
    address,
    salutation,
    "Our records show that invoice {{Invoice}} of {{Invoice Date}}, for the amount of "
    "{{Amount}}, has not yet been paid. The payment was due on {{Due Date}}.",
    "If you have already sent your payment, please accept our thanks and disregard this "
    "reminder. Otherwise we would be grateful if you could settle the amount within the next "
    "fourteen days.",
    "Should there be any question about the invoice, please call our accounts office at "
    "0113 496 0500 and we will be glad to help.",
    closing())))

letters.append(("SECOND PAYMENT REMINDER", letter(
    address,
    salutation,
    "On {{Reminder Date}} we wrote to remind you that invoice {{Invoice}} for {{Amount}} was "
    "overdue. We have not received your payment or heard from you since then.",
    "Please send the full amount by {{Final Date}}. If we do not hear from you by then, we "
    "will have to stop further deliveries on account until the invoice is settled.",
    "If you are having difficulty paying, please contact us now. We would much rather agree "
    "a schedule of payments with you than take further steps.",
    closing())))

letters.append(("ORDER CONFIRMATION", letter(
    address,
    salutation,
    "Thank you for your order number {{Order}} of {{Order Date}}. We are pleased to confirm "
    "the following items, which will be delivered to the address on your order by "
    "{{Delivery Date}}:",
    [line("    Quantity   Item                              Price"),
     line("    --------   -------------------------------   ----------"),
     line("    {{Qty 1}}  {{Item 1}}                        {{Price 1}}"),
     line("    {{Qty 2}}  {{Item 2}}                        {{Price 2}}"), line()],
    "Our terms are thirty days net from the date of the invoice, which will follow with the "
    "goods. Please check the delivery against this list and tell us within seven days of any "
    "difference.",
    closing())))

letters.append(("MEETING NOTICE", letter(
    b"To:      All staff", b"From:    {{From}}", b"Date:    {{DATE}}", b"Subject: Staff meeting",
    b"",
    "There will be a meeting for all staff on {{Meeting Day}}, at {{Time}} in the {{Room}}. "
    "The meeting will last about one hour.",
    "On the agenda are the results of the last quarter, the new holiday rota and the move "
    "of the stock room. Please send any other items you would like to raise to me by "
    "{{Items By}}.",
    "If you cannot attend, please let your supervisor know beforehand.")))

letters.append(("THANK YOU FOR YOUR ENQUIRY", letter(
    address,
    salutation,
    "Thank you for your enquiry about our {{Products|products and services}}. We enclose our "
    "current catalogue and price list.",
    "Our representative for your area, {{Representative}}, will be pleased to call on you and "
    "show you samples at a time that suits you. You can reach our representative at "
    "{{Telephone}}.",
    closing())))

letters.append(("APPOINTMENT CONFIRMATION", letter(
    address,
    salutation,
    "This is to confirm your appointment with {{With}} on {{Appointment Day}}, at "
    "{{Time}} at our office at 14 Park Row, Leeds.",
    "If you need to change the time, please telephone 0113 496 0500 at least one day ahead "
    "so that we can offer the time to someone else.",
    closing())))

letters.append(("CHANGE OF ADDRESS", letter(
    address,
    salutation,
    "From {{Moving Date}} our offices and warehouse will be at a new address:",
    [line("        Hill & Baker Office Supplies"), line("        {{New Street}}"),
     line("        {{New Town}} {{New Postcode}}", PARAGRAPH), line()],
    "Our telephone number stays the same. Please send all post and deliveries to the new "
    "address from that date.",
    closing())))

letters.append(("JOB APPLICATION RECEIVED", letter(
    address,
    salutation,
    "Thank you for your application for the position of {{Position}}. We have received a "
    "large number of applications and are now reading them carefully.",
    "We expect to invite the applicants on our short list for interview during the week of "
    "{{Interview Week}}. We will write to you again by then in any case.",
    closing())))

letters.append(("INTERVIEW INVITATION", letter(
    address,
    salutation,
    "We are pleased to invite you to an interview for the position of {{Position}} on "
    "{{Interview Day}}, at {{Time}}. The interview will take about forty-five minutes.",
    "Please bring with you any certificates mentioned in your application. Travel expenses "
    "will be refunded at second class rail fare.",
    "Please confirm by telephone that you can attend.",
    closing())))

letters.append(("OFFER OF EMPLOYMENT", letter(
    address,
    salutation,
    "Following your interview on {{Interview Date}}, we are pleased to offer you the position "
    "of {{Position}} at a starting salary of {{Salary}} a year, beginning on {{Start Date}}.",
    "The first three months are a trial period, during which either side may end the "
    "employment with one week's notice. After that the notice period is one month.",
    "Your working hours are {{Hours|9.00 to 5.00}}, Monday to Friday. You are entitled to "
    "{{Holiday Days|25}} days of paid holiday a year in addition to public holidays.",
    "Please sign and return the enclosed copy of this letter to show that you accept the "
    "offer. We look forward to welcoming you.",
    closing())))

letters.append(("REGRET - POSITION FILLED", letter(
    address,
    salutation,
    "Thank you for coming to see us about the position of {{Position}}. We enjoyed meeting "
    "you, but we have now offered the position to another applicant.",
    "We will keep your application on file for six months and contact you if a suitable "
    "vacancy arises in that time.",
    closing())))

letters.append(("PRICE INCREASE NOTICE", letter(
    address,
    salutation,
    "Because the cost of our materials has risen steadily over the past year, we must raise "
    "our prices by {{Percent}} per cent from {{Increase Date}}.",
    "Orders received before that date will be charged at the present prices, even if they "
    "are delivered later. A new price list is enclosed.",
    "We thank you for your understanding and look forward to serving you as before.",
    closing())))

letters.append(("COMPLAINT REPLY", letter(
    address,
    salutation,
    "Thank you for your letter of {{Letter Date}}. We are sorry to hear that the {{Item}} you "
    "bought from us did not work as it should.",
    "Please return it to us with this letter, and we will either repair or replace it "
    "free of charge, as you prefer. We will of course refund the postage.",
    closing())))

letters.append(("REFERENCE REQUEST", letter(
    address,
    salutation,
    "{{Applicant}} has applied to us for the position of {{Position}} and has given your name "
    "as a referee. We would be grateful for your opinion of the applicant's abilities and "
    "character.",
    "In particular, we would like to know how long you have known the applicant, in what "
    "capacity, and whether you would employ the applicant again. Anything you tell us will "
    "be treated in confidence.",
    "A stamped addressed envelope is enclosed for your reply.",
    closing())))

letters.append(("MINUTES OF MEETING", letter(
    b"MINUTES OF THE STAFF MEETING HELD ON {{MEETING DATE}}", b"",
    b"Present: {{Present}}", b"Apologies: {{Apologies|none}}", b"",
    heading("1. Results of the quarter"),
    "{{Reported By}} reported that sales for the quarter were {{Sales}}, {{Percent}} per cent "
    "above the same quarter last year. Costs rose less than expected.",
    heading("2. Holiday rota"),
    "The new rota was agreed. Requests for the summer must reach {{Rota Keeper}} by "
    "{{Requests By}}.",
    heading("3. Stock room"),
    "The stock room will move to the ground floor during the weekend of {{Move Weekend}}. "
    "Volunteers to help were asked to give their names to {{Rota Keeper}}.",
    heading("4. Next meeting"),
    "The next meeting will be held on {{Next Meeting}}.")))

# Three long ones, several pages each, so that printing and scrolling have work to do.
letters.append(("STAFF HANDBOOK - GENERAL RULES", letter(
    b"STAFF HANDBOOK", b"GENERAL RULES OF EMPLOYMENT", b"",
    "This handbook sets out the rules and arrangements that apply to everyone who works "
    "for the company. Please read it carefully and keep it for reference. If anything in it "
    "is unclear, ask your supervisor or the office manager.",
    heading("1. Hours of work"),
    "Normal working hours are from 8.30 in the morning to 5.00 in the afternoon, Monday to "
    "Friday, with one hour for lunch. Your supervisor will tell you when to take your lunch "
    "break so that every department is staffed throughout the day.",
    "If you arrive late, report to your supervisor at once. Repeated lateness without good "
    "reason will be treated as a disciplinary matter.",
    "Overtime is worked only at the request of your supervisor. It is paid at time and a "
    "half on weekdays and double time on Saturdays, Sundays and public holidays.",
    heading("2. Absence and sickness"),
    "If you cannot come to work, telephone your supervisor before 9.30 on the first day of "
    "absence and say when you expect to return. If you do not telephone, the absence may be "
    "treated as unauthorised and unpaid.",
    "For an absence of more than three working days you must give us a doctor's certificate. "
    "On your return, fill in the absence form, which your supervisor will sign.",
    "Appointments with doctors and dentists should be made outside working hours wherever "
    "possible. Where this cannot be done, ask your supervisor for time off in advance.",
    heading("3. Holidays"),
    "The holiday year runs from January to December. Holiday entitlement depends on your "
    "length of service and is stated in your letter of appointment. Holidays not taken by "
    "the end of the year cannot normally be carried over.",
    "Ask for holidays on the holiday request form at least four weeks in advance. Not more "
    "than two people from one department may be on holiday at the same time, and requests "
    "are granted in the order in which they are received.",
    rule,
    heading("4. Pay"),
    "Salaries are paid monthly, by transfer to your bank account, on the last working day of "
    "the month. Your pay slip shows your gross pay, every deduction and your net pay. Check "
    "it and tell the office manager at once of any mistake.",
    "Expenses incurred on company business are refunded when claimed on the expense form "
    "with receipts attached. Claims must be made within one month.",
    heading("5. Safety"),
    "Everyone is responsible for working safely and for the safety of others. Report every "
    "accident, however small, to your supervisor, and make sure it is entered in the "
    "accident book.",
    "Keep passages and fire exits clear at all times. Learn where the fire extinguishers "
    "are and how the alarm is raised. When the alarm sounds, leave the building by the "
    "nearest exit and go to the assembly point in the car park.",
    "Smoking is not allowed anywhere in the building.",
    heading("6. Confidentiality"),
    "During your work you will learn about our customers, prices and plans. This "
    "information belongs to the company and must not be given to anyone outside it, during "
    "your employment or afterwards.",
    heading("7. Telephone and post"),
    "Answer the telephone promptly, give the company's name and your own, and take a written "
    "message when the person asked for is away. Private calls should be short and kept to "
    "the lunch break.",
    heading("8. Equipment and supplies"),
    "Look after the machines and tools you use. Report any fault to your supervisor at once "
    "and do not try to repair electrical equipment yourself. Office supplies are for company "
    "work only and are issued by the office manager on request.",
    "Typewriters, calculators and the word processor must be covered at the end of each day. "
    "Floppy disks are kept in their boxes, away from heat, magnets and coffee cups.",
    heading("9. Dress and conduct"),
    "Dress neatly and suitably for the work you do. Staff who meet customers are expected to "
    "be particularly well turned out. Protective clothing, where it is needed, is supplied "
    "by the company and must be worn.",
    "Treat customers, visitors and colleagues with courtesy at all times. Any complaint "
    "about the behaviour of another member of staff should be taken to your supervisor or, "
    "if you prefer, to the office manager.",
    heading("10. Training"),
    "The company encourages everyone to improve their skills. Courses that are useful for "
    "your work may be paid for by the company, and time off may be given to attend them. "
    "Ask your supervisor for details of the courses available.",
    heading("11. Leaving the company"),
    "If you wish to leave, give notice in writing as your letter of appointment states. "
    "Return all keys, documents and equipment on your last day. Your final pay and your tax "
    "papers will be sent to your home address.",
    "We hope that you will enjoy working with us. Suggestions for improving these "
    "arrangements are always welcome.")))

letters.append(("TERMS AND CONDITIONS OF SALE", letter(
    b"TERMS AND CONDITIONS OF SALE", b"",
    heading("1. General"),
    "These conditions apply to every sale of goods by the company. No other terms apply "
    "unless the company has agreed to them in writing. An order is accepted only when the "
    "company confirms it in writing or delivers the goods.",
    heading("2. Prices"),
    "Prices are those of the price list in force on the day of delivery. They do not include "
    "carriage, packing or tax, which are charged in addition. Quotations are valid for thirty "
    "days unless they say otherwise.",
    heading("3. Payment"),
    "Payment is due within thirty days of the date of the invoice. The company may charge "
    "interest on overdue amounts at 1.5 per cent a month and may stop deliveries to a "
    "customer whose account is overdue.",
    heading("4. Delivery"),
    "Delivery dates are given in good faith but are not guaranteed. The company is not "
    "liable for any loss caused by late delivery. The goods are at the customer's risk from "
    "the moment of delivery.",
    "The customer must examine the goods on delivery and report any shortage or damage "
    "within seven days. Goods not so reported are taken as accepted.",
    heading("5. Ownership"),
    "The goods remain the property of the company until they have been paid for in full. "
    "Until then the customer must store them separately and keep them insured.",
    heading("6. Returns"),
    "Goods may be returned only with the company's agreement. Goods made or ordered specially "
    "for the customer cannot be returned. A handling charge of 10 per cent may be "
    "made on goods returned for reasons other than a fault.",
    heading("7. Guarantee"),
    "The company will repair or replace goods that prove faulty within twelve months of "
    "delivery because of poor materials or workmanship. The guarantee does not cover wear "
    "and tear, misuse or repairs made by anyone else.",
    heading("8. Liability"),
    "The company's liability for any claim arising from a sale is limited to the price of "
    "the goods concerned. The company is not liable for loss of profit or for any indirect "
    "loss, however it arises.",
    heading("9. Circumstances beyond control"),
    "The company is not liable for failing to perform any part of a contract when the failure "
    "is caused by circumstances beyond its reasonable control, such as fire, flood, strikes, "
    "shortage of materials or the failure of a supplier. In such a case the company may "
    "delay delivery or cancel the contract without liability.",
    heading("10. Law"),
    "These conditions are governed by the law of the country in which the company has its "
    "registered office.")))

letters.append(("ANNUAL REPORT TO MEMBERS", letter(
    b"ANNUAL REPORT TO MEMBERS", b"{{Year}}", b"",
    "Dear Members,",
    "It is my pleasure once again to report on the work of the association during the past "
    "year. It has been a busy year, and I am grateful to everyone who gave their time to "
    "make it a successful one.",
    heading("Membership"),
    "Membership rose from {{Members Before}} to {{Members Now}} during the year. We welcomed "
    "{{New Members}} new "
    "members, many of whom came to us through the open day in the spring. Sadly, we also "
    "record the deaths of {{In Memory Of}}, who served the association for many years.",
    heading("Meetings"),
    "Ten monthly meetings were held, with an average attendance of {{Attendance}}. The talks "
    "ranged from local history to modern office machines, and the discussion afterwards "
    "was often as lively as the talk itself.",
    heading("Finances"),
    "The accounts, which are enclosed, show a surplus of {{Surplus}} for the year. The "
    "committee proposes that subscriptions stay at their present level for another year.",
    "We are most grateful to our sponsors for their continued support, without which the "
    "spring exhibition would not have been possible.",
    heading("The coming year"),
    "The programme for next year is already taking shape. It includes a visit to {{Visit To}} in "
    "June and a joint meeting with our neighbouring association in October.",
    "The committee would welcome offers of help with the newsletter, which needs a new "
    "editor from the autumn.",
    heading("Library and archive"),
    "The library received {{New Books}} new books during the year, most of them gifts from "
    "members. The archive of old photographs has now been catalogued, and the catalogue may "
    "be seen at any meeting. Our thanks go to {{Archivist}} for many evenings of patient work.",
    heading("Newsletter"),
    "Four issues of the newsletter appeared during the year. The editor thanks everyone who "
    "sent articles, letters and photographs, and asks for more: every member has a story "
    "worth telling, and the newsletter is the place to tell it.",
    heading("Annual general meeting"),
    "The annual general meeting will be held on {{AGM}}. Nominations for the committee should "
    "reach the secretary by {{Nominations By}}.",
    "Thank you all for your support.",
    closing("{{Chairman}}", "Chairman"))))

index = b""
for number, (title, lines) in enumerate(letters, start=1):
    stem = ("STND%d" % number).encode("ascii")
    assert len(title) <= 50 and title == title.upper()
    index += title.encode("ascii").ljust(50, b" ") + stem.ljust(8, b" ") + struct.pack("<hh", 0, 0)
    with open(os.path.join(base, stem.decode() + ".LET"), "wb") as f:
        f.write(b"".join(lines))

with open(index_path or os.path.join(base, "STANDARD.LET"), "wb") as f:
    f.write(index)
record = struct.pack("<hh", len(letters), len(letters)) + (counters[4:5] or b"\0")
with open(counters_path, "wb") as f:
    f.write(record + counters[5:])
PYTHON
