/*
 * Supplies one fixed piece of markup: a bordered stack with a heading, a paragraph, an empty text
 * block and two links, each with its own Tag and ToolTip. Tests find the links by their order, so
 * moving them changes which index means which.
 */
#pragma once
// The XML view's welcome banner as the view writes it: the markup these
// tests hold the engine to.
#include <QString>

inline QString bannerMarkup()
{
    // The bytes are read as UTF-8, so this source must be compiled with UTF-8 narrow strings. The
    // runs of spaces are part of the text.
    return QString::fromUtf8(
        "<Border Padding='4' BorderThickness='1' BorderBrush='#767676' Background='#ffffff'>"
        "<StackPanel TextBlock.FontFamily='Tahoma'>"
        "<StackPanel Margin='1, 7, 0, 3' Orientation='Horizontal'>"
        "<TextBlock Margin='7, 0, 0, 0' FontSize='16' VerticalAlignment='Center' FontWeight='Bold'>开始使用......      </TextBlock>"
        "</StackPanel>"
        "<Border Height='1' Background='#9ebbdd'/>"
        "<TextBlock Padding='9, 6, 6, 7' TextWrapping='Wrap'>首先点击  <TextBlock FontWeight='Bold'>主菜单      -&gt; 文件 -&gt; 打开 </TextBlock> 选择一个.plist文件.         </TextBlock>"
        "<TextBlock Padding='9, 6, 6, 7' TextWrapping='Wrap'></TextBlock>"
        "<Border Height='1' Background='#9ebbdd'/>"
        "<TextBlock Padding='1, 3, 1, 3' FontWeight='Bold'><Hyperlink Tag='http://www.example.com/' ToolTip='欢迎访问官方网站,了解更多的软件信息. '>更多的软件信息           </Hyperlink></TextBlock>"
        "<TextBlock Padding='1, 3, 1, 3' FontWeight='Bold'><Hyperlink Tag='http://blog.example.com/' ToolTip='欢迎您来访问Veskora博客. '>软件开发者博客         </Hyperlink></TextBlock>"
        "</StackPanel></Border>");
}
