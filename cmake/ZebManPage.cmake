# cmake -DZEB=path/to/zeb -DOUT=zeb.1 -DVERSION=x.y.z -DDATE=YYYY-MM-DD -P ZebManPage.cmake
# Writes the manual page of zeb from its own --help, so that the two never disagree.
execute_process(COMMAND ${ZEB} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${ZEB} --help failed: ${rc}")
endif()
# roff: a backslash is written \e; a line starting with . or ' would be a request.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
file(WRITE ${OUT} ".TH ZEB 1 \"${DATE}\" \"zeb ${VERSION}\" \"User Commands\"
.SH NAME
zeb \\- divide a grade's students into balanced parallel classes (command line)
.SH SYNOPSIS
.B zeb
\\fIcommand\\fR [\\fIoptions\\fR]
.br
.B zeb \\-\\-version
.SH DESCRIPTION
The command-line program of ZebClient. Its texts are in Chinese; what follows is its own
\\fB\\-\\-help\\fR.
.PP
.nf
${help}.fi
.SH EXIT STATUS
0 success; 2 bad input (a message on standard error, no file written); 1 any other failure.
.SH ENVIRONMENT
.TP
.B ZEB_DB_PASSWORD
The password of the PostgreSQL server login.
.SH SEE ALSO
.BR ZebClient (1)
")
