<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>vumoutil</name>
    <message>
        <source>OK</source>
        <extracomment>Dialog button.</extracomment>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <extracomment>Dialog button.</extracomment>
        <translation>取消</translation>
    </message>
    <message>
        <source>Close</source>
        <extracomment>Tool tip of a window's close button.</extracomment>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Minimize</source>
        <extracomment>Tool tip of a window's minimize button.</extracomment>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Loading…</source>
        <extracomment>Default text of the busy overlay.</extracomment>
        <translation>加载中…</translation>
    </message>
    <message>
        <source>Please wait…</source>
        <extracomment>Second line of the busy overlay.</extracomment>
        <translation>请稍候…</translation>
    </message>
</context>
</TS>
