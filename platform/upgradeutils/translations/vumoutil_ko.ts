<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko" sourcelanguage="en">
<context>
    <name>vumoutil</name>
    <message>
        <source>OK</source>
        <extracomment>Dialog button.</extracomment>
        <translation>확인</translation>
    </message>
    <message>
        <source>Cancel</source>
        <extracomment>Dialog button.</extracomment>
        <translation>취소</translation>
    </message>
    <message>
        <source>Close</source>
        <extracomment>Tool tip of a window's close button.</extracomment>
        <translation>닫기</translation>
    </message>
    <message>
        <source>Minimize</source>
        <extracomment>Tool tip of a window's minimize button.</extracomment>
        <translation>최소화</translation>
    </message>
    <message>
        <source>Loading…</source>
        <extracomment>Default text of the busy overlay.</extracomment>
        <translation>불러오는 중…</translation>
    </message>
    <message>
        <source>Please wait…</source>
        <extracomment>Second line of the busy overlay.</extracomment>
        <translation>잠시 기다려 주세요…</translation>
    </message>
</context>
</TS>
