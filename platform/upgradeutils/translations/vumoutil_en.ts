<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>vumoutil</name>
    <message>
        <source>OK</source>
        <extracomment>Dialog button.</extracomment>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <extracomment>Dialog button.</extracomment>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Close</source>
        <extracomment>Tool tip of a window's close button.</extracomment>
        <translation>Close</translation>
    </message>
    <message>
        <source>Minimize</source>
        <extracomment>Tool tip of a window's minimize button.</extracomment>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>Loading…</source>
        <extracomment>Default text of the busy overlay.</extracomment>
        <translation>Loading…</translation>
    </message>
    <message>
        <source>Please wait…</source>
        <extracomment>Second line of the busy overlay.</extracomment>
        <translation>Please wait…</translation>
    </message>
</context>
</TS>
