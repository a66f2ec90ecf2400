<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>AwayOption</name>
    <message numerus="yes">
        <source>Ask after %n minute(s) away</source>
        <extracomment>The option in the title row: &quot;Ask after [15] minutes away&quot;. The number stands for the minutes box; the text before it is the check box&apos;s, the text after it the label&apos;s.</extracomment>
        <translation>
            <numerusform>Ask after %n minute away</numerusform>
            <numerusform>Ask after %n minutes away</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>AwayQuestionWindow</name>
    <message numerus="yes">
        <source>Remove Them</source>
        <extracomment>Takes the time away off the timers; &quot;Remove It&quot; when it was one minute.</extracomment>
        <translation>
            <numerusform>Remove It</numerusform>
            <numerusform>Remove Them</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Keep Them</source>
        <extracomment>Keeps the time away on the timers; &quot;Keep It&quot; when it was one minute.</extracomment>
        <translation>
            <numerusform>Keep It</numerusform>
            <numerusform>Keep Them</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n second(s)</source>
        <translation>
            <numerusform>%n second</numerusform>
            <numerusform>%n seconds</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 and Stop the Timers</source>
        <extracomment>%1: the answer Remove Them (&quot;Remove It&quot; for one minute); the timers are those that ran.</extracomment>
        <translation>
            <numerusform>%1 and Stop the Timer</numerusform>
            <numerusform>%1 and Stop the Timers</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minute(s)</source>
        <translation>
            <numerusform>%n minute</numerusform>
            <numerusform>%n minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>What should happen to those %n minute(s)?</source>
        <translation>
            <numerusform>What should happen to that minute?</numerusform>
            <numerusform>What should happen to those %n minutes?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>WorkingDay</name>
    <message numerus="yes">
        <source>%n second(s)</source>
        <translation>
            <numerusform>%n second</numerusform>
            <numerusform>%n seconds</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minute(s)</source>
        <translation>
            <numerusform>%n minute</numerusform>
            <numerusform>%n minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hour(s)</source>
        <translation>
            <numerusform>%n hour</numerusform>
            <numerusform>%n hours</numerusform>
        </translation>
    </message>
</context>
</TS>
