<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AwayOption</name>
    <message numerus="yes">
        <source>Ask after %n minute(s) away</source>
        <extracomment>The option in the title row: &quot;Ask after [15] minutes away&quot;. The number stands for the minutes box; the text before it is the check box&apos;s, the text after it the label&apos;s.</extracomment>
        <translation>
            <numerusform>Nach %n Minute Abwesenheit fragen</numerusform>
            <numerusform>Nach %n Minuten Abwesenheit fragen</numerusform>
        </translation>
    </message>
    <message>
        <source>Minutes away before asking</source>
        <translation>Minuten Abwesenheit bis zur Frage</translation>
    </message>
</context>
<context>
    <name>AwayQuestionWindow</name>
    <message numerus="yes">
        <source>Remove Them</source>
        <extracomment>Takes the time away off the timers; &quot;Remove It&quot; when it was one minute.</extracomment>
        <translation>
            <numerusform>Abziehen</numerusform>
            <numerusform>Abziehen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Keep Them</source>
        <extracomment>Keeps the time away on the timers; &quot;Keep It&quot; when it was one minute.</extracomment>
        <translation>
            <numerusform>Behalten</numerusform>
            <numerusform>Behalten</numerusform>
        </translation>
    </message>
    <message>
        <source>from %1 to %2</source>
        <extracomment>One time away, as in &quot;from 12:02 to 12:40&quot;.</extracomment>
        <translation>von %1 bis %2</translation>
    </message>
    <message numerus="yes">
        <source>%n minute(s)</source>
        <translation>
            <numerusform>%n Minute</numerusform>
            <numerusform>%n Minuten</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <extracomment>The last two of a list, as of the timers&apos; titles: &quot;Report and Meetings&quot;.</extracomment>
        <translation>%1 und %2</translation>
    </message>
    <message>
        <source>You were away %1 (%2) while %3 was running.</source>
        <extracomment>%1: when (&quot;from 12:02 to 12:40&quot;), %2: how long (&quot;38 minutes&quot;), %3: the timer&apos;s title.</extracomment>
        <translation>Sie waren %1 abwesend (%2), während %3 lief.</translation>
    </message>
    <message>
        <source>You were away %1 (%2) while %3 were running.</source>
        <extracomment>As above, with the timers&apos; titles (&quot;Report and Email&quot;).</extracomment>
        <translation>Sie waren %1 abwesend (%2), während %3 liefen.</translation>
    </message>
    <message numerus="yes">
        <source>What should happen to those %n minute(s)?</source>
        <translation>
            <numerusform>Was soll mit dieser Minute geschehen?</numerusform>
            <numerusform>Was soll mit diesen %n Minuten geschehen?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n second(s)</source>
        <translation>
            <numerusform>%n Sekunde</numerusform>
            <numerusform>%n Sekunden</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 taken off %2</source>
        <extracomment>What an answer took off a timer: &quot;5 minutes taken off Report&quot;.</extracomment>
        <translation>%1 von %2 abgezogen</translation>
    </message>
    <message>
        <source>The time away stays on %1</source>
        <extracomment>The answer Keep Them: &quot;The time away stays on Report and Email&quot;.</extracomment>
        <translation>Die Zeit der Abwesenheit bleibt bei %1</translation>
    </message>
    <message>
        <source>%1. %2 stopped</source>
        <extracomment>%1: what was taken off (&quot;5 minutes taken off Report&quot;), %2: the timers&apos; titles.</extracomment>
        <translation>%1. %2 angehalten</translation>
    </message>
    <message numerus="yes">
        <source>%1 and Stop the Timers</source>
        <extracomment>%1: the answer Remove Them (&quot;Remove It&quot; for one minute); the timers are those that ran.</extracomment>
        <translation>
            <numerusform>%1 und den Timer anhalten</numerusform>
            <numerusform>%1 und die Timer anhalten</numerusform>
        </translation>
    </message>
    <message>
        <source>Press %1 to answer.</source>
        <extracomment>Said after the question, which does not take the keyboard: &quot;Press Ctrl+I to answer.&quot;</extracomment>
        <translation>Zum Antworten %1 drücken.</translation>
    </message>
</context>
<context>
    <name>FileListFilter</name>
    <message>
        <source>%1, %2, modified %3</source>
        <extracomment>A file&apos;s details for a screen reader: its size, its type and when it last changed.</extracomment>
        <translation>%1, %2, geändert %3</translation>
    </message>
</context>
<context>
    <name>IdleWatchers</name>
    <message>
        <source>This X server tells programs nothing about input: it has neither the SYNC nor the MIT-SCREEN-SAVER extension.</source>
        <translation>Dieser X-Server sagt Programmen nichts über Eingaben: Er hat weder die Erweiterung SYNC noch MIT-SCREEN-SAVER.</translation>
    </message>
    <message>
        <source>On Wayland the desktop tells of input through the session bus, and there is none.</source>
        <translation>Unter Wayland meldet der Desktop Eingaben über den Sitzungsbus, und es gibt keinen.</translation>
    </message>
    <message>
        <source>This Wayland desktop tells programs nothing about input: it offers neither GNOME&apos;s idle monitor nor a screen saver service.</source>
        <translation>Dieser Wayland-Desktop sagt Programmen nichts über Eingaben: Er bietet weder GNOMEs Leerlaufmonitor noch einen Bildschirmschonerdienst.</translation>
    </message>
    <message>
        <source>This display tells programs nothing about input.</source>
        <translation>Diese Anzeige sagt Programmen nichts über Eingaben.</translation>
    </message>
    <message>
        <source>Under XWayland the X server sees only the input of X programs, and this Wayland desktop offers neither GNOME&apos;s idle monitor nor a screen saver service.</source>
        <translation>Unter XWayland sieht der X-Server nur die Eingaben von X-Programmen, und dieser Wayland-Desktop bietet weder GNOMEs Leerlaufmonitor noch einen Bildschirmschonerdienst.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Timer Title</source>
        <translation>Timertitel</translation>
    </message>
    <message>
        <source>Add Timer</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Existing Timers</source>
        <translation>Vorhandene Timer</translation>
    </message>
    <message>
        <source>Time Used : H:M:S</source>
        <translation>Laufzeit : h:min:s</translation>
    </message>
    <message>
        <source>Enabled/Disabled</source>
        <translation>Läuft/Angehalten</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Start Time</source>
        <translation>Startzeit</translation>
    </message>
    <message>
        <source>Stop Time</source>
        <translation>Stoppzeit</translation>
    </message>
    <message>
        <source>Auto Reset</source>
        <translation>Automatisch auf 0</translation>
    </message>
    <message>
        <source>Ask To Reset Note</source>
        <translation>Notiz-Leeren fragen</translation>
    </message>
    <message>
        <source>Print Me</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>Save Timers As...</source>
        <translation>Speichern unter...</translation>
    </message>
    <message>
        <source>Save Timers</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Verbergen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Reset the note of row %1 too?</source>
        <extracomment>The question after Reset, naming the timer: &quot;Reset the note of Report too?&quot;</extracomment>
        <translation>Die Notiz von Zeile %1 auch leeren?</translation>
    </message>
    <message>
        <source>Reset the note of %1 too?</source>
        <translation>Die Notiz von %1 auch leeren?</translation>
    </message>
    <message>
        <source>

Close anyway? The time counted since the last save will be lost.</source>
        <translation>

Trotzdem schließen? Die seit dem letzten Speichern gezählte Zeit geht verloren.</translation>
    </message>
    <message>
        <source>There is no printer to print on. Install a printer and make it the default.</source>
        <translation>Es ist kein Drucker da, auf dem gedruckt werden kann. Richten Sie einen Drucker ein und machen Sie ihn zum Standarddrucker.</translation>
    </message>
    <message>
        <source>The window could not be printed.</source>
        <translation>Das Fenster konnte nicht gedruckt werden.</translation>
    </message>
    <message>
        <source>The Report window cannot be opened: its chart module %1 could not be loaded (%2). Installing Tallywick again may put it back.</source>
        <translation>Das Berichtsfenster kann nicht geöffnet werden: Sein Diagrammmodul %1 konnte nicht geladen werden (%2). Tallywick neu zu installieren kann es zurückbringen.</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <extracomment>A command button&apos;s tooltip: its caption and its shortcut, as in &quot;Hide (Ctrl+H)&quot;.</extracomment>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Tallywick did not close normally. Restore the timers as they were at %1 on %2?</source>
        <translation>Tallywick konnte beim letzten Mal nicht normal schließen. Die Timer so wiederherstellen, wie sie am %2 um %1 waren?</translation>
    </message>
    <message>
        <source>Save the timers before closing?</source>
        <translation>Die Timer vor dem Schließen speichern?</translation>
    </message>
    <message>
        <source>Printed</source>
        <translation>Gedruckt</translation>
    </message>
    <message>
        <source>Report...</source>
        <translation>Bericht...</translation>
    </message>
    <message>
        <source>No time away waits for an answer</source>
        <translation>Keine Abwesenheit wartet auf eine Antwort</translation>
    </message>
</context>
<context>
    <name>NotesWindow</name>
    <message>
        <source>Timer Notes</source>
        <translation>Timer-Notizen</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Notiz</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>The note could not be saved to %1.

%2</source>
        <translation>Die Notiz konnte nicht in %1 gespeichert werden.

%2</translation>
    </message>
    <message>
        <source>Timer Notes: row %1</source>
        <extracomment>The Notes window for a screen reader: &quot;Timer Notes: Report, row 1&quot;.</extracomment>
        <translation>Timer-Notizen: Zeile %1</translation>
    </message>
    <message>
        <source>Timer Notes: %1, row %2</source>
        <translation>Timer-Notizen: %1, Zeile %2</translation>
    </message>
    <message>
        <source>The note of the timer in row %1</source>
        <translation>Die Notiz des Timers in Zeile %1</translation>
    </message>
    <message>
        <source>The note of the timer %1 in row %2</source>
        <translation>Die Notiz des Timers %1 in Zeile %2</translation>
    </message>
    <message>
        <source>This note is too large to edit here (%1). It stays as it is in %2.</source>
        <translation>Diese Notiz ist zu groß, um sie hier zu bearbeiten (%1). Sie bleibt unverändert in %2.</translation>
    </message>
</context>
<context>
    <name>ReportTableModel</name>
    <message>
        <source>Total</source>
        <translation>Summe</translation>
    </message>
    <message>
        <source>(untitled)</source>
        <translation>(ohne Titel)</translation>
    </message>
    <message>
        <source>Week of %1</source>
        <extracomment>A column of a month&apos;s table: the week that starts on that day, &quot;Week of 28 Dec&quot;.</extracomment>
        <translation>Woche vom %1</translation>
    </message>
    <message>
        <source>d MMM</source>
        <translation>d. MMM</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <extracomment>A column of a week&apos;s table: the short weekday and the day, &quot;Tue 29&quot;.</extracomment>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>d MMMM</source>
        <translation>d. MMMM</translation>
    </message>
    <message>
        <source>dddd d MMMM</source>
        <extracomment>A day as a screen reader says it, &quot;Tuesday 29 December&quot; (QDate&apos;s format letters).</extracomment>
        <translation>dddd, d. MMMM</translation>
    </message>
    <message>
        <source>%1, %2: %3</source>
        <extracomment>A cell of the report&apos;s table: its row, its column and its time.</extracomment>
        <translation>%1, %2: %3</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>no time</source>
        <translation>keine Zeit</translation>
    </message>
    <message>
        <source>minus %1</source>
        <translation>%1 weniger</translation>
    </message>
    <message>
        <source>1 hour</source>
        <translation>1 Stunde</translation>
    </message>
    <message>
        <source>%1 hours</source>
        <translation>%1 Stunden</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 Minute</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 Minuten</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 Sekunde</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 Sekunden</translation>
    </message>
</context>
<context>
    <name>ReportWindow</name>
    <message>
        <source>Report - %1</source>
        <extracomment>The Report window&apos;s title.</extracomment>
        <translation>Bericht - %1</translation>
    </message>
    <message>
        <source>Day</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Week</source>
        <translation>Woche</translation>
    </message>
    <message>
        <source>Month</source>
        <translation>Monat</translation>
    </message>
    <message>
        <source>Period</source>
        <translation>Zeitraum</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>This One</source>
        <translation>Aktuell</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Chart</source>
        <translation>Diagramm</translation>
    </message>
    <message>
        <source>The table beside it holds the same times.</source>
        <extracomment>The chart&apos;s description for a screen reader, which reads the table instead.</extracomment>
        <translation>Die Tabelle daneben enthält dieselben Zeiten.</translation>
    </message>
    <message>
        <source>Report</source>
        <translation>Bericht</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Save as CSV...</source>
        <translation>Als CSV speichern...</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Previous (%1)</source>
        <translation>Zurück (%1)</translation>
    </message>
    <message>
        <source>Next (%1)</source>
        <translation>Weiter (%1)</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <extracomment>A week as the Report window names it: its first and its last day.</extracomment>
        <translation>%1 bis %2</translation>
    </message>
    <message>
        <source>%1 (the history cannot be read: %2)</source>
        <translation>%1 (der Verlauf kann nicht gelesen werden: %2)</translation>
    </message>
    <message>
        <source>(untitled)</source>
        <translation>(ohne Titel)</translation>
    </message>
    <message>
        <source>%1 on %2 is now %3</source>
        <extracomment>Said after a correction: the title, the day and the time it has now.</extracomment>
        <translation>%1 am %2 ist jetzt %3</translation>
    </message>
    <message>
        <source>Correction taken back</source>
        <translation>Korrektur zurückgenommen</translation>
    </message>
    <message>
        <source>Table copied</source>
        <translation>Tabelle kopiert</translation>
    </message>
    <message>
        <source>Save as CSV</source>
        <translation>Als CSV speichern</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>Saved to %1</source>
        <translation>Gespeichert in %1</translation>
    </message>
    <message>
        <source>The table could not be saved to %1.

%2</source>
        <translation>Die Tabelle konnte nicht in %1 gespeichert werden.

%2</translation>
    </message>
    <message>
        <source>There is no printer to print on. Install a printer and make it the default.</source>
        <translation>Es ist kein Drucker da, auf dem gedruckt werden kann. Richten Sie einen Drucker ein und machen Sie ihn zum Standarddrucker.</translation>
    </message>
    <message>
        <source>Printed</source>
        <translation>Gedruckt</translation>
    </message>
    <message>
        <source>The report could not be printed.</source>
        <translation>Der Bericht konnte nicht gedruckt werden.</translation>
    </message>
    <message>
        <source>%1 to %2, %3 in all</source>
        <extracomment>The chart&apos;s heading: the period&apos;s first and last day and its total time.</extracomment>
        <translation>%1 bis %2, %3 insgesamt</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>No time in this period</source>
        <translation>Keine Zeit in diesem Zeitraum</translation>
    </message>
    <message>
        <source>Week of</source>
        <extracomment>Over a week&apos;s bar in the chart, above its first day: &quot;Week of&quot; / &quot;28 Dec&quot;.</extracomment>
        <translation>Woche vom</translation>
    </message>
    <message>
        <source>d MMM</source>
        <translation>d. MMM</translation>
    </message>
    <message>
        <source>Print (%1)</source>
        <translation>Drucken (%1)</translation>
    </message>
</context>
<context>
    <name>SaveAsWindow</name>
    <message>
        <source>Save As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>There was An error Writing File.</source>
        <translation>Beim Schreiben der Datei ist ein Fehler aufgetreten.</translation>
    </message>
    <message>
        <source>File Saved</source>
        <translation>Datei gespeichert</translation>
    </message>
    <message>
        <source>Saved as %1</source>
        <extracomment>Under &quot;File Saved&quot;: where the copy went.</extracomment>
        <translation>Gespeichert als %1</translation>
    </message>
    <message>
        <source>Drive: %1</source>
        <extracomment>The drive box for a screen reader, with the drive chosen: &quot;Drive: /&quot;.</extracomment>
        <translation>Laufwerk: %1</translation>
    </message>
    <message>
        <source>Folder: %1</source>
        <extracomment>The folder tree for a screen reader, with the folder chosen: &quot;Folder: /home/ann&quot;.</extracomment>
        <translation>Ordner: %1</translation>
    </message>
</context>
<context>
    <name>TimerRow</name>
    <message>
        <source>Enabled</source>
        <translation>Läuft</translation>
    </message>
    <message>
        <source>Disenabled</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Stop Timer</source>
        <translation>Stoppen</translation>
    </message>
    <message>
        <source>Start Timer</source>
        <translation>Starten</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Auf 0</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Notiz</translation>
    </message>
    <message>
        <source>Row %1: Timer Title</source>
        <translation>Zeile %1: Timertitel</translation>
    </message>
    <message>
        <source>%1: hours</source>
        <translation>%1: Stunden</translation>
    </message>
    <message>
        <source>%1: minutes</source>
        <translation>%1: Minuten</translation>
    </message>
    <message>
        <source>%1: seconds</source>
        <translation>%1: Sekunden</translation>
    </message>
    <message>
        <source>%1: start time</source>
        <translation>%1: Startzeit</translation>
    </message>
    <message>
        <source>%1: stop time</source>
        <translation>%1: Stoppzeit</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <comment>status</comment>
        <extracomment>A row&apos;s status for a screen reader: the timer, then its status word (&quot;Enabled&quot;).</extracomment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <comment>button</comment>
        <extracomment>A row&apos;s button for a screen reader: its caption, then its timer (&quot;Reset: Report&quot;).</extracomment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Row %1</source>
        <translation>Zeile %1</translation>
    </message>
    <message>
        <source>%1, row %2</source>
        <translation>%1, Zeile %2</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source> - %1 Running</source>
        <translation> - %1 aktiv</translation>
    </message>
    <message>
        <source> - Stopped</source>
        <translation> - Angehalten</translation>
    </message>
</context>
<context>
    <name>WorkingDay</name>
    <message>
        <source>The timers could not be saved to %1.

%2</source>
        <translation>Die Timer konnten nicht in %1 gespeichert werden.

%2</translation>
    </message>
    <message>
        <source>The options could not be saved to %1.

%2</source>
        <translation>Die Optionen konnten nicht in %1 gespeichert werden.

%2</translation>
    </message>
    <message>
        <source>%1, hidden to the tray</source>
        <extracomment>What Hide did, for a screen reader: &quot;Timers saved, hidden to the tray&quot;.</extracomment>
        <translation>%1, im Infobereich verborgen</translation>
    </message>
    <message>
        <source>The board is full</source>
        <translation>Alle zehn Timer sind belegt</translation>
    </message>
    <message>
        <source>Timers saved</source>
        <translation>Timer gespeichert</translation>
    </message>
    <message>
        <source>The timers could not be saved</source>
        <translation>Die Timer konnten nicht gespeichert werden</translation>
    </message>
    <message>
        <source>Row %1</source>
        <translation>Zeile %1</translation>
    </message>
    <message>
        <source>%1 added</source>
        <translation>%1 hinzugefügt</translation>
    </message>
    <message>
        <source>%1 deleted</source>
        <translation>%1 gelöscht</translation>
    </message>
    <message>
        <source>%1 started</source>
        <translation>%1 gestartet</translation>
    </message>
    <message>
        <source>%1 stopped at %2</source>
        <extracomment>A timer stopped, for a screen reader: &quot;Report stopped at 1 hour 5 minutes&quot;.</extracomment>
        <translation>%1 angehalten bei %2</translation>
    </message>
    <message>
        <source>%1 reset</source>
        <translation>%1 auf 0 gesetzt</translation>
    </message>
    <message numerus="yes">
        <source>%n second(s)</source>
        <translation>
            <numerusform>%n Sekunde</numerusform>
            <numerusform>%n Sekunden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minute(s)</source>
        <translation>
            <numerusform>%n Minute</numerusform>
            <numerusform>%n Minuten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hour(s)</source>
        <translation>
            <numerusform>%n Stunde</numerusform>
            <numerusform>%n Stunden</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 %2</source>
        <extracomment>A time counted, for a screen reader: &quot;1 hour 5 minutes&quot;.</extracomment>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>A day that has not come yet cannot be put right.</source>
        <translation>Ein Tag, der noch nicht gekommen ist, kann nicht berichtigt werden.</translation>
    </message>
</context>
</TS>
