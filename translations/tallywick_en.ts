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
